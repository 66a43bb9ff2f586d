#pragma once
// What must happen before the program waits: every millisecond delay, every key wait and the
// exit run these first. The terminal view registers its refresh here (so a wait shows the
// screen as it is), an open trace its flush (so a wait leaves the trace on disk). The
// primitives that wait know nothing of either.
#include <functional>

// One registration per owner, run oldest first; a second one from the same owner replaces
// the first.
void at_every_wait(const void* owner, std::function<void()> hook);
void drop_wait_hook(const void* owner);
void run_wait_hooks();
void wait_hooks_reset();  // tests: no hooks
