// The live view in a terminal.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/os/signals.h"
#include "raster/file_watch.h"
#include "raster/live_view.h"
#include "raster/term_picture.h"

namespace raster {

namespace {

constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[2J";
// Colours are reset before the screen is cleared, since many terminals clear with the current
// background. The return to the main screen comes last, so that the clearing touches only the
// alternate one.
constexpr std::string_view kLeave = "\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";
constexpr std::string_view kClear = "\x1b[0m\x1b[2J";
constexpr char kCtrlC = 0x03;
constexpr int kStatusRows = 1;
constexpr std::string_view kKeysHint = "q: quit";

// Writes the whole text, going on after partial writes and interruptions. On a non-blocking
// descriptor that is full it waits for room instead of giving up. False means that part of the
// text may already be out.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

TermSize term_size(int fd) {
    winsize ws{};
    TermSize size;
    // When the call fails or reports no columns or rows, the defaults stand: 80 x 24 cells with no
    // pixel size, which makes the painter assume its own cell size.
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        size = {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
    return size;
}

// The terminal taken for the view: keys one at a time without echo, Ctrl-C as a key, the
// alternate screen without a cursor; everything put back when it goes, and by the signal
// handlers if the program is ended from outside.
class TerminalHold {
public:
    TerminalHold(int in_fd, int out_fd) : in_(in_fd), out_(out_fd) {
        if (::tcgetattr(in_, &outside_) != 0) return;
        termios inside = outside_;
        // Without ISIG, Ctrl-C arrives as the byte 0x03 and keys_end has to look for it. Without
        // ICANON, a key can be read before Enter is pressed.
        inside.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        inside.c_cc[VMIN] = 1;
        inside.c_cc[VTIME] = 0;
        if (::tcsetattr(in_, TCSANOW, &inside) != 0) return;
        held_ = true;
        // The signal handlers learn how to restore the terminal before the alternate screen is
        // entered, so that a signal between the two steps does not leave the user there.
        set_signal_terminal(out_, kLeave, kEnter, outside_, inside);
        write_all(out_, kEnter);
    }
    ~TerminalHold() {
        if (!held_) return;
        // The reverse of the constructor. The handlers' copy is cleared last, so that a signal
        // during the restoring still finds it.
        write_all(out_, kLeave);
        ::tcsetattr(in_, TCSANOW, &outside_);
        clear_signal_terminal();
    }
    // A copy would restore the terminal a second time when it goes.
    TerminalHold(const TerminalHold&) = delete;
    TerminalHold& operator=(const TerminalHold&) = delete;
    bool held() const { return held_; }

private:
    int in_, out_;
    termios outside_{};
    bool held_ = false;
};

class TerminalView {
public:
    TerminalView(const LiveSource& source, int out_fd, char** environment, std::optional<TermGraphics> graphics)
        : source_(source), out_(out_fd), painter_(environment, graphics) {}

    void draw(bool whole) {
        const TermSize size = term_size(out_);
        std::string error;
        RasterInput input;
        // A failed read keeps the last good input, so the old picture stays up while the status
        // line shows the error. Until a first read succeeds, only the status line is drawn.
        if (source_.read(input, error)) {
            last_ = input;
            error_.clear();
        } else {
            error_ = error;
        }
        // Clearing is for the first draw and for a new size, when the picture may take other
        // cells. Otherwise the new picture is written over the old one without a blank screen in
        // between.
        std::string text = whole ? std::string(kClear) : std::string();
        const int rows = std::max(1, size.rows - kStatusRows);
        if (last_) {
            const Picture picture(*last_, painter_.picture_size(size, size.cols, rows));
            text += painter_.paint(picture, size, 0, 0, size.cols, rows);
        }
        text += status(size);
        write_all(out_, text);
    }

private:
    std::string status(const TermSize& size) const {
        std::string line = error_.empty() ? source_.title : error_;
        const auto cols = static_cast<std::size_t>(size.cols);
        // Room for the title or error, less the hint and one space. With 80 columns it is 80 - 7 -
        // 1 = 72: a title of 20 is padded to 73 and the hint fills the row to 80. At 7 columns or
        // fewer the hint is left out.
        const std::size_t room = cols > kKeysHint.size() + 1 ? cols - kKeysHint.size() - 1 : 0;
        if (line.size() > room) line.resize(room);
        line += std::string(room - line.size() + 1, ' ');
        if (cols > kKeysHint.size()) line += kKeysHint;
        return "\x1b[" + std::to_string(size.rows) + ";1H\x1b[0m\x1b[7m" + line.substr(0, cols) + "\x1b[0m";
    }

    // Held by reference, so the source must outlive the view.
    const LiveSource& source_;
    int out_;
    TermPainter painter_;
    std::optional<RasterInput> last_;
    std::string error_;
};

// Reads the keys there are; true when one ends the view (q, Q, Ctrl-C) or the terminal is gone.
bool keys_end(int in_fd) {
    std::array<char, 64> keys{};
    const ssize_t n = ::read(in_fd, keys.data(), keys.size());
    // An interrupted or empty read is no reason to end; another error means that the terminal is
    // gone.
    if (n < 0) return errno != EINTR && errno != EAGAIN;
    if (n == 0) return true;
    for (ssize_t i = 0; i < n; ++i) {
        const char c = keys[static_cast<std::size_t>(i)];
        if (c == 'q' || c == 'Q' || c == kCtrlC) return true;
    }
    return false;
}

}  // namespace

int run_terminal_view(const LiveSource& source, int in_fd, int out_fd, char** environment,
                      std::optional<TermGraphics> graphics, std::string& error) {
    if (::isatty(in_fd) != 1 || ::isatty(out_fd) != 1) {
        error = "--watch draws in a terminal: run it in one, or write a page with --html FILE";
        return 2;
    }
    // Watching starts before the first draw reads the source, so that a change made in between can
    // still wake the loop.
    FileWatch watch(source.files);
    if (!watch.ok()) {
        error = watch.error();
        return 2;
    }
    install_resize_signal();
    TerminalHold hold(in_fd, out_fd);
    if (!hold.held()) {
        remove_resize_signal();
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return 2;
    }
    TerminalView view(source, out_fd, environment, graphics);
    view.draw(true);
    for (;;) {
        std::array<pollfd, 3> waits{{{in_fd, POLLIN, 0}, {watch.fd(), POLLIN, 0}, {resize_fd(), POLLIN, 0}}};
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Hang-up and error also lead to a read, whose result tells whether the terminal is gone.
        // Keys come before redrawing, so quitting does not wait for another picture.
        if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && keys_end(in_fd)) break;
        const bool resized = (waits[2].revents & POLLIN) != 0 && take_resize();
        // Both events are taken before drawing, so a resize and a file change that arrive together
        // cost one draw. Only the resize asks for a cleared screen.
        const bool changed = (waits[1].revents & POLLIN) != 0 && watch.take();
        if (resized || changed) view.draw(resized);
    }
    remove_resize_signal();
    return 0;
}

}  // namespace raster
