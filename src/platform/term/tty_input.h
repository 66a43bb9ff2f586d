#pragma once
// The keyboard of a real terminal: bytes from the tty's file descriptor through the key
// decoder. Waiting is a poll() on the tty (and on the resize pipe), never a busy loop.
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/term/keydecode.h"
#include "platform/pc/keyboard.h"

class TtyKeySource final : public KeySource {
public:
    // fd: the terminal to read; resize_fd: a pipe that becomes readable on a window resize
    // (-1: none), on_resize: called from the key wait when it does.
    TtyKeySource(int fd, int resize_fd, std::function<void()> on_resize);

    bool wait_key(int wait_ms) override;
    KeyCode take_key() override;

private:
    // Reads what the tty has now; false when the terminal is gone.
    bool read_input();
    void settle_escape_if_due(std::int64_t now_ms);

    int fd_;
    int resize_fd_;
    std::function<void()> on_resize_;
    KeyDecoder decoder_;
    std::deque<KeyCode> keys_;
    std::int64_t last_byte_ms_ = 0;  // when the decoder last took a byte
};

// Monotonic milliseconds, for the input timeouts.
std::int64_t monotonic_ms();
