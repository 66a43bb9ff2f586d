#pragma once
// Where the program's last line goes when stderr is gone (a dropped ssh session hangs the
// terminal up): the records when a run keeps them, otherwise the trace when there is one,
// otherwise the system log.
class VcdTrace;

void install_lost_line_keeper();
// The run's open trace, or nullptr once it is closed.
void set_lost_line_trace(VcdTrace* trace);
