/*
 * Forwards each call to one function-local list, built on first use, so a registration made during
 * static initialisation finds it ready.
 */
#include "platform/os/wait_hooks.h"

#include <utility>

#include "platform/os/hook_list.h"

namespace {
HookList& hooks() {
    static HookList list;
    return list;
}
}  // namespace

void at_every_wait(const void* owner, std::function<void()> hook) { hooks().add(owner, std::move(hook)); }
void drop_wait_hook(const void* owner) { hooks().remove(owner); }
void run_wait_hooks() { hooks().run_oldest_first(); }
void wait_hooks_reset() { hooks().clear(); }
