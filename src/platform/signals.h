#pragma once
// Signals of the real program. Fatal ones run the exit hooks (the terminal restore) and then
// take their default course; a window resize only writes a byte into a pipe that the key
// wait watches, so no real work ever runs inside a handler.

// SIGTERM, SIGHUP, SIGINT, SIGQUIT and the crash signals: restore, then the default action.
void install_fatal_signal_handlers();
void remove_fatal_signal_handlers();

// SIGWINCH into a self-pipe. resize_fd() is its read end (-1 before the install).
void install_resize_signal();
void remove_resize_signal();
int resize_fd();
// Empties the pipe; true when at least one resize came since the last call.
bool take_resize();
