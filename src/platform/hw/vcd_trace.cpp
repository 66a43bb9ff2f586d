/*
 * Writes the levels of the SCL and SDA lines to a VCD waveform file. record() drops samples
 * without a change and hands the rest to change_at(), which shortens long idle stretches and keeps
 * times rising. A stop condition or a program wait calls flush(), which puts the text on disk and
 * prepares the ending a signal handler would need. close() writes the normal ending and the notes.
 * The first write error is kept, and nothing more is recorded after it.
 */
#include "platform/hw/vcd_trace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/os/clock.h"
#include "platform/os/signals.h"
#include "platform/os/wait_hooks.h"
#include "platform/os/version.h"

namespace {
// Change lines name a signal by these one-character codes: "1!" is SCL going high, and a 0 before
// the double quote is SDA going low.
constexpr char kSclId = '!';
constexpr char kSdaId = '"';
constexpr std::size_t kBufferBytes = 1 << 16;
constexpr std::uint64_t kUsPerSecond = 1'000'000;
constexpr std::size_t kShortenedListed = 100;  // idle stretches named one by one at the end

using ull = unsigned long long;

// The wall-clock time of the start of the trace, as "Mon Dec 21 02:43:48 2026 UTC".
std::string date_now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::array<char, 64> text{};
    if (std::strftime(text.data(), text.size(), "%a %b %e %H:%M:%S %Y UTC", &utc) == 0) return "unknown";
    return text.data();
}

// The end of the open trace as a crash must write it, prepared at every flush.
struct SignalEnd {
    int fd = -1;
    off_t offset = 0;  // the file's length at the flush
    // Fixed storage, so the handler needs no heap and no string formatting.
    std::array<char, 8192> tail{};
    std::size_t tail_len = 0;
};
SignalEnd g_signal_end;
volatile std::sig_atomic_t g_signal_end_ready = 0;
}  // namespace

// Runs inside a signal handler, so it uses only ftruncate() and pwrite() on data prepared earlier.
// Text that stdio spilled since the last flush may stop in mid-line and be later than the prepared
// end time; cutting back to the flushed length removes it. Clearing the flag first keeps a second
// signal from repeating the work.
void end_trace_from_signal() {
    if (g_signal_end_ready == 0) return;
    g_signal_end_ready = 0;
    const SignalEnd& e = g_signal_end;
    if (::ftruncate(e.fd, e.offset) != 0) return;
    std::size_t done = 0;
    while (done < e.tail_len) {
        const ssize_t n = ::pwrite(e.fd, e.tail.data() + done, e.tail_len - done, e.offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

VcdTrace::~VcdTrace() { close(); }

bool VcdTrace::open(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        close();
        error_ = "cannot write trace " + path + ": " + std::strerror(errno);
        return false;
    }
    return open_stream(f, path);
}

// Takes ownership of stream and ends the trace that was open before. Both lines start high,
// matching the two ones under $dumpvars, so record() writes only departures from that state.
bool VcdTrace::open_stream(std::FILE* stream, const std::string& name) {
    close();
    file_.reset(stream);
    name_ = name;
    error_.clear();
    std::setvbuf(file_.get(), nullptr, _IOFBF, kBufferBytes);
    scl_ = sda_ = true;
    last_t_ = last_in_ = skipped_ = shortened_count_ = 0;
    shortened_.clear();
    any_change_ = false;
    check(std::fprintf(file_.get(),
                       "$date %s $end\n"
                       "$version iicadj %s bus trace $end\n"
                       "$timescale 1 us $end\n"
                       "$comment idle stretches over %llu s are written as %llu s; the end of the file"
                       " lists their real lengths $end\n"
                       "$scope module bus $end\n"
                       "$var wire 1 %c SCL $end\n"
                       "$var wire 1 %c SDA $end\n"
                       "$upscope $end\n"
                       "$enddefinitions $end\n"
                       "#0\n"
                       "$dumpvars\n1%c\n1%c\n$end\n",
                       date_now().c_str(), kIicadjVersion, static_cast<ull>(kMaxIdleUs / kUsPerSecond),
                       static_cast<ull>(kMaxIdleUs / kUsPerSecond), kSclId, kSdaId, kSclId, kSdaId));
    flush();  // a file that cannot take the header is refused now, before the run
    // The hooks are registered further down, so a refused file leaves none behind.
    if (failed()) {
        file_.reset();
        return false;
    }
    at_every_wait(this, [this] { flush(); });  // every wait of the program leaves the trace on disk
    set_signal_trace_end(end_trace_from_signal);
    return true;
}

// Negative means failure, as with fprintf(). Later errors do not replace the first, which names
// the cause.
void VcdTrace::check(int result) {
    if (result >= 0 || failed()) return;
    error_ = "cannot write trace " + name_ + ": " + std::strerror(errno);
}

void VcdTrace::flush() {
    if (!file_ || failed()) return;
    check(std::fflush(file_.get()));
    prepare_signal_end();
}

// Must follow fflush(), so that the descriptor's position is the length of the whole records on
// disk. The flag is down while the fields change and goes up last, so a signal in between finds no
// half-filled ending. Pipes and terminals get no prepared ending, as they cannot be truncated.
void VcdTrace::prepare_signal_end() {
    g_signal_end_ready = 0;
    if (failed()) return;
    const int fd = ::fileno(file_.get());
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (offset < 0) return;
    std::string tail = tail_text();
    if (tail.size() > g_signal_end.tail.size()) tail.resize(tail.find('\n') + 1);  // the last instant only
    g_signal_end.fd = fd;
    g_signal_end.offset = offset;
    std::memcpy(g_signal_end.tail.data(), tail.data(), tail.size());
    g_signal_end.tail_len = tail.size();
    g_signal_end_ready = 1;
}

std::string VcdTrace::tail_text() const {
    // One more instant so that a viewer shows the last levels for a while.
    std::string out = "#" + std::to_string(last_t_ + kIdleGapUs) + "\n";
    if (shortened_count_ == 0) return out;
    std::array<char, 96> part{};
    std::snprintf(part.data(), part.size(), "$comment idle stretches written as %llu s, real lengths:",
                  static_cast<ull>(kMaxIdleUs / kUsPerSecond));
    out += part.data();
    for (const auto& [at, idle] : shortened_) {
        std::snprintf(part.data(), part.size(), " %llu.%06llu s before #%llu", static_cast<ull>(idle / kUsPerSecond),
                      static_cast<ull>(idle % kUsPerSecond), static_cast<ull>(at));
        out += part.data();
    }
    // Only the first 100 stretches are listed: with 130 of them the text ends in "and 30 more".
    if (shortened_count_ > shortened_.size())
        out += " and " + std::to_string(shortened_count_ - shortened_.size()) + " more";
    return out + " $end\n";
}

// Notes wait in memory until close() writes them. "$end" becomes "_end", and line breaks become
// spaces.
void VcdTrace::add_note(const std::string& text) {
    std::string line = text;
    // "$end" inside the text would end the comment early.
    for (std::size_t at = line.find("$end"); at != std::string::npos; at = line.find("$end", at)) line[at] = '_';
    std::replace(line.begin(), line.end(), '\n', ' ');
    notes_.push_back("$comment iicadj: " + line + " $end\n");
}

// The wait hook and the signal ending go first, so neither can touch the file once it is closed.
// With no file open, the call only reports whether an error is held.
bool VcdTrace::close() {
    if (!file_) return !failed();
    drop_wait_hook(this);
    set_signal_trace_end(nullptr);
    g_signal_end_ready = 0;
    if (!failed()) {
        std::string tail = tail_text();
        for (const std::string& note : notes_) tail += note;
        check(std::fwrite(tail.data(), 1, tail.size(), file_.get()) == tail.size() ? 0 : -1);
    }
    if (!failed()) check(std::fflush(file_.get()));
    // Clears a stale errno, so that a failed fclose() reports its own reason.
    errno = 0;
    const int closed = std::fclose(file_.release());
    check(closed == 0 ? 0 : -1);
    return !failed();
}

void VcdTrace::change_at(std::uint64_t t_us, char id, bool level) {
    // Early changes are moved up to kIdleGapUs, which keeps the starting levels visible after time
    // 0.
    std::uint64_t t = t_us < kIdleGapUs ? kIdleGapUs : t_us;
    if (any_change_ && t > last_in_ && t - last_in_ > kMaxIdleUs) {
        // A long quiet bus, written as the longest stretch kept as it is.
        const std::uint64_t idle = t - last_in_;
        // Only the excess is skipped, and it shifts all later times too. If kMaxIdleUs were 10 s,
        // a change after 25 quiet seconds would add 15 s to skipped_ and be written 10 s after the
        // last one, with 25 s kept for the closing list.
        skipped_ += idle - kMaxIdleUs;
        if (shortened_.size() < kShortenedListed) shortened_.emplace_back(t - skipped_, idle);
        ++shortened_count_;
    }
    // Holds the unshortened time, so the next idle stretch is measured on the real clock.
    last_in_ = t;
    t -= skipped_;
    // Each change gets its own instant: if SCL and SDA both change at written time 5000, they
    // appear at 5000 and 5001.
    if (any_change_ && t <= last_t_) t = last_t_ + 1;
    any_change_ = true;
    last_t_ = t;
    check(std::fprintf(file_.get(), "#%llu\n%c%c\n", static_cast<ull>(t), level ? '1' : '0', id));
}

void VcdTrace::record(std::uint64_t t_us, bool scl, bool sda) {
    if (!file_ || failed()) return;
    // SCL goes first, so when both lines change in one sample the SDA edge is judged and written
    // against the new clock level.
    if (scl != scl_) {
        scl_ = scl;
        change_at(t_us, kSclId, scl);
    }
    if (sda != sda_) {
        const bool stop = sda && scl;  // SDA rising while SCL is high: a frame has ended
        sda_ = sda;
        change_at(t_us, kSdaId, sda);
        if (stop) flush();
    }
}
