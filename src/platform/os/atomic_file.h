#pragma once
// Whole-file writes that never leave half a file: the new contents go to a fresh temporary
// file (mkstemp) in the target's own directory, are flushed to disk and renamed over the
// target. On any failure, and on a fatal signal during the write, the temporary file is
// removed and the old file stays as it was.
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

// Writes `bytes` to `target` through a temporary file and a rename. The new file gets `mode`;
// owner and group are set to `uid`/`gid` when given (-1: the process's own). False on any
// failure, with the reason in `error` (strerror text) when it is not null.
bool write_via_temp(const std::string& target, std::span<const std::uint8_t> bytes, mode_t mode,
                    uid_t uid = static_cast<uid_t>(-1), gid_t gid = static_cast<gid_t>(-1),
                    std::string* error = nullptr);

// The mode a newly created file gets: 0666 narrowed by the umask, as fopen would give it.
mode_t new_file_mode();

// The temporary file of the save in progress, if any, for the fatal-signal path: removing
// it there uses only unlink(), which is safe in a signal handler.
void remove_temp_file_in_progress();

// Tests only: makes the next writes fail at one step, as a full disk or a read-only
// directory would, or calls `pause` after the data is written and before the rename (to send
// a signal in the middle of a save).
enum class SaveFault { None, Create, Write, Flush, Rename };
void inject_save_fault(SaveFault fault);
SaveFault injected_save_fault();
void set_save_pause(void (*pause)());
