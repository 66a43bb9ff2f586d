#include "platform/term/tty_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/os/exit.h"
#include "platform/os/signals.h"

namespace {
// The input is gone (hang-up, closed pty): nothing can ever be typed again.
constexpr int kInputGoneStatus = 1;
constexpr std::size_t kReadChunk = 256;
constexpr int kMaxChunksPerLook = 64;
}  // namespace

std::int64_t monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TtyKeySource::TtyKeySource(int fd, int resize_fd, std::function<void()> on_resize)
    : fd_(fd), resize_fd_(resize_fd), on_resize_(std::move(on_resize)) {}

bool TtyKeySource::read_input() {
    std::array<std::uint8_t, kReadChunk> buf{};
    ssize_t n = read(fd_, buf.data(), buf.size());
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    std::vector<KeyCode> out;
    for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[static_cast<std::size_t>(i)], out);
    keys_.insert(keys_.end(), out.begin(), out.end());
    esc_since_ms_ = -1;
    return true;
}

void TtyKeySource::read_what_is_there() {
    // A bound, so a terminal that never stops sending still lets the keys already read act.
    for (int chunk = 0; chunk < kMaxChunksPerLook; ++chunk) {
        pollfd pfd{fd_, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0) return;
        if ((pfd.revents & POLLIN) == 0) return;  // a hang-up is seen by the wait's own poll
        if (!read_input()) exit_program(kInputGoneStatus);
    }
}

void TtyKeySource::settle_escape_if_due(std::int64_t now_ms) {
    if (!decoder_.pending()) return;
    if (esc_since_ms_ < 0) esc_since_ms_ = now_ms;
    if (now_ms - esc_since_ms_ < kLoneEscMs) return;
    std::vector<KeyCode> out;
    decoder_.timeout(out);
    keys_.insert(keys_.end(), out.begin(), out.end());
}

bool TtyKeySource::wait_key(int wait_ms) {
    const std::int64_t start = monotonic_ms();
    for (bool first = true;; first = false) {
        act_on_pending_signal();  // a terminating signal ends the program here, not in its handler
        if (decoder_.pending()) read_what_is_there();
        const std::int64_t now = monotonic_ms();
        settle_escape_if_due(now);
        if (!keys_.empty()) return true;

        int timeout = -1;  // wait for ever
        if (wait_ms >= 0) {
            const std::int64_t left = start + wait_ms - now;
            if (left <= 0 && !first) return false;
            timeout = static_cast<int>(std::max<std::int64_t>(0, left));
        }
        if (decoder_.pending()) {
            const auto esc_left = static_cast<int>(std::max<std::int64_t>(0, esc_since_ms_ + kLoneEscMs - now));
            timeout = timeout < 0 ? esc_left : std::min(timeout, esc_left);
        }

        std::array<pollfd, 2> fds{{{fd_, POLLIN, 0}, {resize_fd_, POLLIN, 0}}};
        const nfds_t nfds = resize_fd_ >= 0 ? 2 : 1;
        const int r = poll(fds.data(), nfds, timeout);
        act_on_pending_signal();
        if (r < 0) {
            if (errno == EINTR) continue;  // a resize signal; its pipe byte is read next round
            exit_program(kInputGoneStatus);
        }
        if (nfds == 2 && (fds[1].revents & POLLIN) != 0) {
            std::array<char, kReadChunk> sink{};  // one read takes every resize so far
            [[maybe_unused]] auto n = read(resize_fd_, sink.data(), sink.size());
            if (on_resize_) on_resize_();
        }
        if ((fds[0].revents & POLLIN) != 0) {
            if (!read_input()) exit_program(kInputGoneStatus);
        } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            exit_program(kInputGoneStatus);
        }
    }
}

KeyCode TtyKeySource::take_key() {
    if (keys_.empty()) return 0;
    KeyCode k = keys_.front();
    keys_.pop_front();
    return k;
}
