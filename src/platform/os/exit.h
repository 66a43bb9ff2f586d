#pragma once
// Ending the program with an exit status. The real backend restores the terminal and
// exits; tests install one that throws ProgramExit so the test can look at the status.

struct ProgramExit {
    int status;
};

class ExitHandler {
public:
    virtual ~ExitHandler() = default;
    [[noreturn]] virtual void exit_with(int status) = 0;
};

void set_exit_handler(ExitHandler* handler);  // nullptr: the real exit
[[noreturn]] void exit_program(int status);

// Runs at every way out of the real program (exit and fatal signals): the terminal
// restore, the printer-port release. Registered callbacks run once, newest first; a function
// registered again keeps its one place. The list grows as it must.
void at_program_exit(void (*fn)());
void drop_exit_hook(void (*fn)());
void run_exit_hooks();
void exit_hooks_reset();  // tests: no hooks, not yet run, no raised status

// The status of a run that could not keep a file it was asked to write (a trace, the
// simulated monitor's state): the same as a refused start-up.
inline constexpr int kFileNotWrittenStatus = 2;
// Called (by an exit hook or before) when such a file was lost: the program then ends with
// status at least `status` instead of the one asked for.
void raise_exit_status(int status);
