#pragma once
// Who a run is, so that another run can tell whether it still lives: the host, the boot (a
// random id the kernel makes at every start), the process id and the process's start time
// since that boot. A process id alone names a live run only on the boot it was taken on, and
// only while its start time is the same (ids are used again).
#include <cstdint>
#include <string>

struct ProcessIdentity {
    std::string host;   // the host name, as shown to people
    std::string boot;   // empty when the kernel does not say
    std::int64_t pid = 0;
    std::string start;  // clock ticks since boot; empty when not known
};

ProcessIdentity this_process();
// The identity of a process of this boot, or one with no start time when it does not exist.
ProcessIdentity process_of(std::int64_t pid);

enum class ProcessLife { Running, Gone, OtherBoot };
// Whether the process named is alive: only a process of this boot can be looked at.
ProcessLife process_life(const ProcessIdentity& who);
