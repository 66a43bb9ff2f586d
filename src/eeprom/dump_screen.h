#pragma once
// What the two transfer screens share: the terminal kept up to date while bytes arrive, and
// the wait for a key that ends the screen.

// Brings the terminal up to date with the byte just shown, so the technician watches the dump
// fill. The view sends only the cells that changed, and may take a few bytes together.
void show_progress();

// Waits for one key, any key. The second half of an extended key is taken too, so the key that
// closes the screen does not also act on the menu.
void wait_any_key();
