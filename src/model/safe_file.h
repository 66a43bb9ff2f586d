#pragma once
// Saving and reading the model files and the work file of the current directory. A save
// keeps a file what it is: its owner, group, mode and hard links stay, a symbolic link stays
// a link, and nothing outside the working directory is ever written.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/os/atomic_file.h"

// Saves `bytes` as the whole contents of the file `name` of the current directory. False on
// any failure, and then nothing is written:
// - a symbolic link is written through only when it leads to a file inside the working
//   directory (a link whose target is missing there gets its target created);
// - a file with no write bit for anyone is read-only, also to root;
// - a new file, or one the process could replace unchanged, is written to a temporary file
//   and renamed over the old one; a file with other links, an owner or group the process
//   could not give a new file, or a directory the process may not write, is overwritten in
//   place from its first byte (no new blocks are needed, so a full disk cannot cut it short),
//   cut to the new length and flushed.
bool replace_file(const std::string& name, std::span<const std::uint8_t> bytes);

// True when a save of `name` would stay inside the working directory: it is no symbolic
// link, or one that leads to a file there.
bool save_stays_inside(const std::string& name);

// Why replace_file() would refuse `name` before writing anything: a link that leads outside
// the working directory or cannot be followed, a file that is not a regular file, one that is
// read-only. "" when nothing stands in the way (a failed save then failed at the write).
std::string save_refusal(const std::string& name);

// Reads up to `size` bytes of the regular file `name` into `out`. Returns the number of bytes
// read, or -1 when the file cannot be opened or is not a regular file.
long read_file_prefix(const std::string& name, std::uint8_t* out, std::size_t size);

// Hands the bytes of the regular file `name` to `take` in order until it returns false or
// the file ends. False when the file cannot be opened or is not a regular file.
bool read_file_bytes(const std::string& name, const std::function<bool(char)>& take);
