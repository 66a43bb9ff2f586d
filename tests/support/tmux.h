#pragma once
// Runs a command (normally build/iicadj) in a detached tmux session of its own server
// (-L with a unique socket name), sends keys, reads the screen with capture-pane, and waits
// with bounded deadlines. The server is killed when the object goes away.
//
// A loaded or small machine may take seconds for what takes milliseconds on an idle one, so
// every wait for something to appear is bounded generously (kPatience) and returns as soon
// as it is there; only checks that something does NOT appear use short bounds.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The bound of a wait for what the program will show: a passing run never waits it out.
inline constexpr int kPatience = 30000;

class TmuxSession {
public:
    // command: a shell command line, run in workdir (a fresh temporary directory when empty).
    // Its exit status is kept; the pane's shell stays (asleep) after it ends, so the screen
    // and the terminal state it left can be read until the server is killed.
    explicit TmuxSession(const std::string& command, int cols = 80, int rows = 25,
                         const std::string& term = "tmux-256color", const std::string& workdir = "");
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    const std::string& workdir() const { return workdir_; }

    // tmux key names ("Enter", "Escape", "Left", "F6", "S-F6", "y"). An Escape and the
    // character after it read as Alt+character when the program takes both in one read, as
    // it does when it is busy or the machine is loaded: wait for what the Escape shows first.
    void keys(const std::vector<std::string>& names);
    void text(const std::string& literal);  // sent as typed characters
    // Every key in one send-keys, as a paste or a laggy link delivers them: all at once.
    void burst(const std::vector<std::string>& names);

    std::vector<std::string> screen();           // capture-pane -p, one string per row
    std::string screen_with_escapes();           // capture-pane -p -e -N (trailing cells kept)
    std::string row(int y);
    // Waits until some row contains text; false after timeout_ms.
    bool wait_for(const std::string& text, int timeout_ms = kPatience);
    // Waits until no row contains text; false after timeout_ms.
    bool wait_gone(const std::string& text, int timeout_ms = kPatience);
    // Waits until ready() holds, asked again every few milliseconds; false after timeout_ms.
    bool wait_until(const std::function<bool()>& ready, int timeout_ms = kPatience);
    // Waits until the screen stops changing for quiet_ms. Says nothing about whether the
    // program has taken the keys sent before it: wait for what they show first.
    void settle(int quiet_ms = 150, int timeout_ms = 3000);
    // The command's exit status once it ended; nothing after timeout_ms.
    std::optional<int> wait_exit(int timeout_ms = kPatience);
    void resize(int cols, int rows);  // the window, as a technician dragging its corner
    // Ends the server at once: its terminals hang up as a dropped ssh connection's does.
    void hang_up();
    // A pane variable, e.g. "cursor_flag", "alternate_on", "pane_pid".
    std::string pane_value(const std::string& name);

private:
    std::string tmux(const std::string& args);

    std::string socket_;
    std::unique_ptr<class ControlClient> control_;
    bool control_tried_ = false;
    std::string workdir_;
    bool own_workdir_ = false;
    bool started_ = false;
};

// The shell quoting of one word.
std::string shell_quote(const std::string& s);
