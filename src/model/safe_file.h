#pragma once
// Whole-file writes that never leave a half-written file: the new contents go to a
// temporary file in the same directory, are flushed to disk and then renamed over the
// target. On any failure the old file stays as it was.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Replaces the file `name` of the current directory with `bytes`. False on any failure. A
// symbolic link is followed: the file it names is replaced and the link stays.
bool replace_file(const std::string& name, std::span<const std::uint8_t> bytes);

// Tests only: makes the next writes fail at one step, as a full disk or a read-only
// directory would.
enum class SaveFault { None, Create, Write, Flush, Rename };
void inject_save_fault(SaveFault fault);

// Reads up to `size` bytes of the regular file `name` into `out`. Returns the number of bytes
// read, or -1 when the file cannot be opened or is not a regular file.
long read_file_prefix(const std::string& name, std::uint8_t* out, std::size_t size);

// Hands the bytes of the regular file `name` to `take` in order until it returns false or
// the file ends. False when the file cannot be opened or is not a regular file.
bool read_file_bytes(const std::string& name, const std::function<bool(char)>& take);
