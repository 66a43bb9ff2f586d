/*
 * Runs a curses screen on the slave side of a pseudo-terminal and collects what it writes, so
 * terminal output can be read back or counted. A reader thread moves bytes from the master into a
 * buffer shared under one mutex, and take_output cuts that buffer at a marker. The byte counter
 * installs its views over such a terminal and measures between two of these cuts.
 */
#define NCURSES_NOMACROS
#include "support/pty.h"

#include <curses.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <string_view>

#include "platform/pc/display.h"
#include "platform/term/term_view.h"

PtyTerminal::PtyTerminal(int cols, int rows, const char* term_type, const char* locale) {
    std::setlocale(LC_CTYPE, locale);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);  // what the view writes reaches the master byte for byte
    tcsetattr(slave_, TCSANOW, &t);
    // Each stream gets its own duplicate, so the fclose calls in the destructor leave slave_ open
    // for its own close.
    out_ = fdopen(dup(slave_), "w");
    in_ = fdopen(dup(slave_), "r");
    thread_ = std::thread([this] { reader(); });
    if (out_ != nullptr && in_ != nullptr) screen_ = newterm(term_type, out_, in_);
}

PtyTerminal::~PtyTerminal() {
    if (screen_ != nullptr) {
        set_term(screen_);
        endwin();
        delscreen(screen_);
    }
    // endwin has just written its closing sequences; they are drained while the reader still runs,
    // and the reader is joined before master_ closes.
    take_output();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    if (thread_.joinable()) thread_.join();
    if (out_ != nullptr) std::fclose(out_);
    if (in_ != nullptr) std::fclose(in_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

void PtyTerminal::reader() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
        }
        pollfd p{master_, POLLIN, 0};
        // The 10 ms limit lets the loop notice stop_ even when no output comes.
        if (poll(&p, 1, 10) <= 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            buffer_.append(buf, static_cast<std::size_t>(n));
            arrived_.notify_all();
        }
    }
}

void PtyTerminal::resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
}

std::string PtyTerminal::take_output() {
    if (out_ != nullptr) std::fflush(out_);
    // The pty hands bytes to the master side asynchronously: write a marker behind them and
    // wait for it, so everything written before it has arrived.
    static constexpr std::string_view kMarker = "\x1bP=sync=\x1b\\";
    // This write bypasses stdio, so out_ must be flushed first or its text would land behind the
    // marker. With "abc" pending, at is 3 and the 10 marker bytes are erased along with it.
    if (write(slave_, kMarker.data(), kMarker.size()) != static_cast<ssize_t>(kMarker.size())) return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::unique_lock<std::mutex> lock(mutex_);
    std::size_t at = std::string::npos;
    const bool arrived =
        arrived_.wait_until(lock, deadline, [&] { return (at = buffer_.find(kMarker)) != std::string::npos; });
    if (!arrived) return {};
    std::string out = buffer_.substr(0, at);
    buffer_.erase(0, at + kMarker.size());
    return out;
}

ViewByteCounter::ViewByteCounter(const char* term_type) : pty_(80, 25, term_type) {
    if (!pty_.ok()) return;
    view_ = std::make_unique<TermView>(pty_.curses_screen(), pty_.slave_fd());
    shown_ = std::make_unique<ResizeAwareView>(*view_);
    set_screen_view(shown_.get());
}

// Uninstalls the view before the members it points to are destroyed.
ViewByteCounter::~ViewByteCounter() { set_screen_view(nullptr); }

std::size_t ViewByteCounter::count(const std::function<void()>& drive) {
    if (!view_) return 0;
    view_->refresh();
    // Discards what was pending, so the count starts from an up-to-date screen.
    pty_.take_output();
    drive();
    view_->refresh();
    return pty_.take_output().size();
}
