/*
 * Keeps callbacks in registration order, keyed by owner, and runs them from a copy in either
 * direction.
 */
#include "platform/os/hook_list.h"

#include <algorithm>
#include <utility>

void HookList::add(const void* owner, Hook hook) {
    auto it = std::find_if(hooks_.begin(), hooks_.end(), [owner](const Entry& e) { return e.owner == owner; });
    if (it != hooks_.end()) {
        it->hook = std::move(hook);
        return;
    }
    hooks_.push_back({owner, std::move(hook)});
}

void HookList::remove(const void* owner) {
    std::erase_if(hooks_, [owner](const Entry& e) { return e.owner == owner; });
}

template <typename It>
void HookList::run(It first, It last) {
    if (running_) return;
    running_ = true;
    struct Done {
        bool& flag;
        // Clears the flag even when a hook throws; otherwise later runs would be skipped.
        ~Done() { flag = false; }
    } done{running_};
    // A hook that adds or removes entries could invalidate iterators into hooks_, but not into
    // this copy.
    const std::vector<Entry> snapshot(first, last);
    for (const Entry& e : snapshot) e.hook();
}

void HookList::run_oldest_first() { run(hooks_.begin(), hooks_.end()); }
void HookList::run_newest_first() { run(hooks_.rbegin(), hooks_.rend()); }
