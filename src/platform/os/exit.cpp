#include "platform/os/exit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

#include "platform/pc/display.h"

namespace {
ExitHandler* g_handler = nullptr;
std::array<void (*)(), 8> g_hooks{};
std::atomic<int> g_hook_count{0};
std::atomic<bool> g_hooks_ran{false};
int g_least_status = 0;
}  // namespace

void set_exit_handler(ExitHandler* handler) { g_handler = handler; }

void at_program_exit(void (*fn)()) {
    int n = g_hook_count.load();
    if (n < static_cast<int>(g_hooks.size())) {
        g_hooks[static_cast<std::size_t>(n)] = fn;
        g_hook_count.store(n + 1);
    }
}

void run_exit_hooks() {
    if (g_hooks_ran.exchange(true)) return;
    for (int i = g_hook_count.load() - 1; i >= 0; --i) g_hooks[static_cast<std::size_t>(i)]();
}

void raise_exit_status(int status) { g_least_status = std::max(g_least_status, status); }

void exit_program(int status) {
    display_refresh();
    if (g_handler != nullptr) g_handler->exit_with(status);
    run_exit_hooks();
    std::exit(std::max(status, g_least_status));
}
