#pragma once
// Keys handed out in the order queued, each at once: the screens under measure never wait
// on a person.
#include <deque>

#include "platform/pc/keyboard.h"

class QueuedKeys final : public KeySource {
public:
    void push(KeyCode k) { keys_.push_back(k); }
    bool wait_key(int) override { return !keys_.empty(); }
    KeyCode take_key() override {
        KeyCode k = keys_.front();
        keys_.pop_front();
        return k;
    }

private:
    std::deque<KeyCode> keys_;
};
