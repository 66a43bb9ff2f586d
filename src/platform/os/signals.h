#pragma once
// Signals of the real program. No real work runs inside a handler:
// - a signal whose default ends the process and that comes from outside (TERM, HUP, INT,
//   PIPE, ALRM, USR1, ...) is only noted; the program acts on it at its next wait (a key
//   wait, a delay, a terminal refresh): the exit hooks restore the terminal, release the
//   port lines, save the state, and the program then ends with the signal's own status.
//   Further signals before that are only noted (a dropped ssh session sends SIGHUP twice and
//   a SIGCONT): only a second interrupt from the keyboard, at least a second after the first,
//   ends it at once, as a crash signal does. The kernel's own
//   SIGPIPE or SIGXFSZ for a write of the program's (a trace) is not acted on: the write
//   fails and the trace reports it at the exit;
// - a crash signal (SEGV, BUS, FPE, ILL, ABRT, SYS, TRAP) cannot wait: its handler writes
//   the terminal restore bytes prepared beforehand, puts the terminal modes back, removes
//   the temporary file of a save in progress, releases the port lines and takes the
//   signal's default course;
// - SIGTSTP always suspends: the terminal is restored the same way, and on SIGCONT it is
//   taken back and the screen is drawn again whole;
// - a window resize writes a byte into a pipe that the key wait watches.
// A signal that was ignored when the program started stays ignored.
#include <termios.h>

#include <string_view>

// Every signal above; the terminal is prepared separately (set_signal_terminal).
void install_fatal_signal_handlers();
// For a command run from a script, and for the start-up before the screens install theirs
// over these: every signal that ends the process ends it at once (outside a SignalDeferral),
// removing the temporary file of a save in progress and releasing the port lines; SIGXFSZ
// for the program's own write only makes that write fail.
void install_command_signal_handlers();
void remove_fatal_signal_handlers();

// What the handlers write to leave the terminal (`leave`: attributes off, cursor shown,
// alternate screen left) and to take it back after a suspension (`enter`), and the modes to
// put back: `outside` the terminal's own, `inside` the program's. Copied into static storage.
void set_signal_terminal(int fd, std::string_view leave, std::string_view enter, const termios& outside,
                         const termios& inside);
void clear_signal_terminal();

// A release of the port lines that is safe inside a signal handler (system calls only).
void set_signal_line_release(void (*release)());
// The end of an open trace, written from bytes prepared beforehand (system calls only), for a
// signal that ends the program at once.
void set_signal_trace_end(void (*end)());

// At the program's waits: ends the program when a terminating signal came (not while a
// SignalDeferral lives).
void act_on_pending_signal();

// A unit of work on the monitor that must not be cut in two (an EEPROM frame and its settle
// wait, the EDID's frames): while one lives, a terminating signal is only noted, in a
// command as on the screens, and act_on_pending_signal waits. The work looks at
// deferred_signal() between its steps, says what the monitor holds (set_signal_exit_note)
// and stops; the last deferral to end then acts on the signal. A deliberate second interrupt
// still ends the program at once, as does a crash signal. They nest.
class SignalDeferral {
public:
    SignalDeferral();
    ~SignalDeferral();
    SignalDeferral(const SignalDeferral&) = delete;
    SignalDeferral& operator=(const SignalDeferral&) = delete;
};
// The terminating signal noted and not yet acted on, or 0.
int deferred_signal();
// One line said on stderr ("iicadj: TEXT") when the program ends for the noted signal,
// after the terminal is back: what a screen or a command leaves the monitor holding.
void set_signal_exit_note(std::string_view text);
// Where that line goes when stderr is gone (a hung-up terminal, a closed pipe): called
// outside any handler, before the exit hooks when the loss is seen beforehand, otherwise
// after a write to stderr failed.
void set_signal_note_keeper(void (*keep)(std::string_view text));
// True once after the program was continued from a suspension: the terminal must be drawn
// again whole.
bool take_continued();

// SIGWINCH into a self-pipe. resize_fd() is its read end (-1 before the install); the
// handlers above also write into it, so a key wait wakes up for them.
void install_resize_signal();
void remove_resize_signal();
int resize_fd();
// Empties the pipe; true when at least one resize came since the last call.
bool take_resize();
