#pragma once
// A bus trace in the Value Change Dump format: the two lines SCL (declared first) and SDA,
// timescale 1 us, initial levels at time 0 and an idle gap before the first change.
// Timestamps are strictly increasing and no two changes share an instant, so that logic
// analyser software (PulseView, GTKWave, sigrok-cli's I2C decoder) reads it as sampled.
//
// The file is written as the bus runs: it is flushed after every stop condition and before
// every wait of the program, so it can be watched while it grows and a crash loses at most
// the frame in progress. Decoders expand a VCD into samples, so an idle stretch longer than
// kMaxIdleUs is written as kMaxIdleUs; a $comment after the last instant gives the real
// lengths (sigrok-cli stops reading at a $comment among the changes, not after them).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>


class VcdTrace {
public:
    static constexpr std::uint64_t kIdleGapUs = 100;          // quiet bus before the first change
    static constexpr std::uint64_t kMaxIdleUs = 10'000'000;   // longest idle stretch written as it is

    VcdTrace() = default;
    ~VcdTrace();
    VcdTrace(const VcdTrace&) = delete;
    VcdTrace& operator=(const VcdTrace&) = delete;

    // Opens the file and writes the header with both lines high; false (and error()) if the
    // file cannot be opened or the header cannot be written.
    bool open(const std::string& path);
    // The same on a stream the trace takes over (a pipe, or a test's failing stream).
    bool open_stream(std::FILE* stream, const std::string& name);
    bool is_open() const { return file_ != nullptr; }
    // Writes the last instant and closes the file; false if anything could not be written.
    bool close();
    // The lines' levels at time t_us (microseconds from the start of the trace); only
    // changes are written, each at an instant of its own.
    void record(std::uint64_t t_us, bool scl, bool sda);
    // Hands what is written so far to the file.
    void flush();
    // A line of the program's for whoever reads the trace (what a run cut short by a signal
    // left the monitor holding, when stderr was gone): written by close() as a $comment
    // after the last instant.
    void add_note(const std::string& text);

    // Whether a write failed since open(), and why ("trace FILE: No space left on device").
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

private:
    void change_at(std::uint64_t t_us, char id, bool level);
    // What close() writes after the last change: the last instant and the idle comment.
    std::string tail_text() const;
    void prepare_signal_end();
    void check(int result);

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::string name_;
    std::string error_;
    bool scl_ = true;
    bool sda_ = true;
    std::uint64_t last_t_ = 0;    // written time of the last change
    std::uint64_t last_in_ = 0;   // time given for the last change
    std::uint64_t skipped_ = 0;   // idle time left out of the written times so far
    // Shortened idle stretches: written time of their end, real length; the first few.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> shortened_;
    std::uint64_t shortened_count_ = 0;
    bool any_change_ = false;
    std::vector<std::string> notes_;
};

// For a signal that ends the program at once (a crash, a second terminate signal): cuts the
// trace file back to its last flush, which ended a frame or came before a wait, and writes
// the end a close would write (the last instant, the real idle lengths) from bytes prepared
// at that flush. write() and ftruncate() only: safe in a signal handler. A trace into a pipe
// gets no end. An open trace hands it to the signal handlers.
void end_trace_from_signal();
