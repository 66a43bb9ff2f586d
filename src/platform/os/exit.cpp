/*
 * Ends the program through a replaceable handler or through hooks that run once, until a reset
 * allows them again.
 */
#include "platform/os/exit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/os/hook_list.h"
#include "platform/os/wait_hooks.h"

namespace {
ExitHandler* g_handler = nullptr;
std::atomic<bool> g_hooks_ran{false};
int g_least_status = 0;

// Built on first use, so a hook can be registered even during static initialisation.
HookList& hooks() {
    static HookList list;
    return list;
}
}  // namespace

void set_exit_handler(ExitHandler* handler) { g_handler = handler; }

void at_program_exit(void (*fn)()) { hooks().add(reinterpret_cast<const void*>(fn), fn); }
void drop_exit_hook(void (*fn)()) { hooks().remove(reinterpret_cast<const void*>(fn)); }

void run_exit_hooks() {
    if (g_hooks_ran.exchange(true)) return;
    hooks().run_newest_first();
}

void exit_hooks_reset() {
    hooks().clear();
    g_hooks_ran = false;
    g_least_status = 0;
}

void raise_exit_status(int status) { g_least_status = std::max(g_least_status, status); }

void exit_program(int status) {
    run_wait_hooks();
    if (g_handler != nullptr) g_handler->exit_with(status);
    run_exit_hooks();
    // Read after the hooks, because they may raise it: a requested 0 with a raised 2 exits with 2,
    // while 3 stays 3.
    std::exit(std::max(status, g_least_status));
}
