#pragma once
// What the two transfer screens share: the terminal kept up to date while bytes arrive, and
// the wait for a key that ends the screen.

// Brings the terminal up to date with the bytes shown so far, at most once every couple of
// milliseconds, so a dump fills on the terminal without slowing the bus.
void show_progress();

// Waits for one key, any key. The second half of an extended key is taken too, so the key that
// closes the screen does not also act on the menu.
void wait_any_key();
