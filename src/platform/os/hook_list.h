#pragma once
// An ordered list of callbacks, one per owner: the exit hooks and the wait hooks are two.
// It grows as owners register (nothing is ever dropped for want of room); an owner that
// registers again keeps its one place, with the newer callback.
#include <cstddef>
#include <functional>
#include <vector>

class HookList {
public:
    using Hook = std::function<void()>;

    void add(const void* owner, Hook hook);
    void remove(const void* owner);
    void clear() { hooks_.clear(); }
    std::size_t size() const { return hooks_.size(); }

    // Runs every hook, oldest first or newest first. A hook may add or remove hooks (the
    // list is copied first); a run that starts inside another run of the same list is
    // skipped, so a hook that ends up waiting does not run itself again.
    void run_oldest_first();
    void run_newest_first();

private:
    struct Entry {
        const void* owner;
        Hook hook;
    };
    template <typename It>
    void run(It first, It last);

    std::vector<Entry> hooks_;
    bool running_ = false;
};
