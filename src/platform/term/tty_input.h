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
    // Reads everything the tty already holds, without waiting.
    void read_what_is_there();
    void settle_escape_if_due(std::int64_t now_ms);

    int fd_;
    int resize_fd_;
    std::function<void()> on_resize_;
    KeyDecoder decoder_;
    std::deque<KeyCode> keys_;
    // When the program first looked, after the last byte, and found nothing more: a held
    // Esc is a key of its own kLoneEscMs after that (-1: not looked yet). Counted from the
    // look, not from the read, so a sequence split across reads while the program was busy
    // is still one key.
    std::int64_t esc_since_ms_ = -1;
};

// Monotonic milliseconds, for the input timeouts.
std::int64_t monotonic_ms();
