#pragma once
// What the commands share: one-line errors, bounded waits for the display, numbers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "bus/presence.h"  // wait_for_display, which every bus command starts with

// Writes "iicadj: MESSAGE" as one line on io.err and returns status.
int command_error(CommandIo& io, int status, const std::string& message);
// A run cut short by a terminating signal: the line is said when the program ends for it,
// and kept elsewhere when nobody can read stderr any more.
int interrupted_error(CommandIo& io, const std::string& message);

// A progress line on the terminal (io.err when io.progress), overwritten by the next one.
void command_progress(CommandIo& io, const std::string& text);
void command_progress_done(CommandIo& io);


// The one line for what the transport found wrong with the bus ("bus stuck: every address
// answers: SDA held low? ..."), or "" when it found nothing.
std::string bus_fault_line();
// A display that did not answer or do what was asked: the bus's fault when the transport
// knows one (status 3 when the bus cannot be used any more, else 1), else `what` (status 1).
int bus_failure(CommandIo& io, const std::string& what);

// A byte value in decimal, or in hexadecimal after 0x or a bare x ("x80").
bool parse_byte(std::string_view text, std::uint8_t& out);
// A VCP feature code: hexadecimal, one or two digits, 0x allowed in front ("10" is 0x10).
bool parse_vcp_code(std::string_view text, std::uint8_t& out);

// --- files ---
// Reads the whole regular file path when it holds exactly one of the sizes allowed. On
// failure returns false with the reason in `why` ("cannot open X: No such file", "X is 1000
// bytes, not 1024").
bool read_exact_file(const std::string& path, std::span<const std::size_t> sizes, std::vector<std::uint8_t>& bytes,
                     std::string& why);

// True when path can be replaced (or created) by an atomic write; else says why. Checked
// before a command talks to the monitor, so a bad output name costs no bus time.
bool can_write_file(const std::string& path, std::string& why);

// Replaces path with bytes atomically (a temporary file renamed over it); "-" is io.out,
// flushed, so a full disk or a closed pipe shows here.
bool write_output(CommandIo& io, const std::string& path, std::span<const std::uint8_t> bytes);
// The one line for a write_output that failed, said right after it.
std::string output_error(const std::string& path);
// `what` and the path of a save that failed, with the reason: what stood in its way (a link
// out of the working directory, a read-only file) or the error of the step that failed.
std::string save_error(const std::string& what, const std::string& path);

// The result of a command that yields bytes: to -o FILE (atomically), else to io.out.
// Returns the exit status, with the error said.
int emit_bytes(const AppOptions& opts, CommandIo& io, std::span<const std::uint8_t> bytes);

// --- blocks ---
// A block option's value: A8, AA, AC or AE (any case, 0x allowed).
bool parse_block(std::string_view text, std::uint8_t& block);

// An i2cdump-style grid: a header row, then sixteen bytes a row after the offset, and the
// printable characters at the right. `first_offset` labels the first row.
std::string hex_grid(std::span<const std::uint8_t> bytes, unsigned first_offset);

// Flushes out; when what was written there did not all get out (a full disk, a closed
// pipe), says so on err and returns kExitUsage, else status. A status of kExitUsage has
// had its one line said already.
int checked_output(std::FILE* out, std::FILE* err, int status);
// Writes text to out and flushes it; when it did not all get out, as checked_output. A text
// longer than the stream's buffer goes out in the write itself, so the reason is known here.
int put_whole(std::FILE* out, std::FILE* err, std::string_view text, int status);
// What checked_output says and returns when the output was lost for the reason why (errno).
int output_lost(std::FILE* err, int why, int status);
