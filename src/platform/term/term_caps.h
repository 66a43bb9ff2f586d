#pragma once
// Terminal capabilities that curses does not drive itself.

// Sets the cursor style of the terminal on fd (0 the terminal's own, 3 a blinking underline)
// where the current terminal description says how ("Ss"); false when it does not.
bool send_cursor_style(int fd, int style);
