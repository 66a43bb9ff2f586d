#pragma once
// A pseudo-terminal with a curses screen on its slave side, for driving the terminal view
// without the process's own tty. A reader thread empties the master side into a buffer so
// the view never blocks on a full pty.
#include <cstddef>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct screen;
class TermView;
class ResizeAwareView;

class PtyTerminal {
public:
    // locale: the LC_CTYPE the curses screen starts in (C: a charset with no line glyphs).
    PtyTerminal(int cols, int rows, const char* term_type, const char* locale = "C.UTF-8");
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    bool ok() const { return screen_ != nullptr; }
    screen* curses_screen() const { return screen_; }
    int slave_fd() const { return slave_; }
    int master_fd() const { return master_; }
    void resize(int cols, int rows);

    // Everything written since the last call, once the master side has read all of it.
    std::string take_output();

private:
    void reader();

    int master_ = -1;
    int slave_ = -1;
    std::FILE* out_ = nullptr;
    std::FILE* in_ = nullptr;
    screen* screen_ = nullptr;
    std::mutex mutex_;
    std::condition_variable arrived_;  // the reader has added to buffer_
    std::string buffer_;
    bool stop_ = false;
    std::thread thread_;
};

// Counts the bytes the terminal view sends while `drive` runs, on an 80x25 xterm-256color
// pseudo-terminal: the view is installed as the program installs it (the resize-aware
// wrapper around the terminal view) and shows the current screen
// before drive starts; the count covers every refresh drive causes (key waits, delays) and
// a last refresh after it.
class ViewByteCounter {
public:
    explicit ViewByteCounter(const char* term_type = "xterm-256color");
    ~ViewByteCounter();
    std::size_t count(const std::function<void()>& drive);
    TermView& view() { return *view_; }
    PtyTerminal& pty() { return pty_; }

private:
    PtyTerminal pty_;
    std::unique_ptr<TermView> view_;
    std::unique_ptr<ResizeAwareView> shown_;
};
