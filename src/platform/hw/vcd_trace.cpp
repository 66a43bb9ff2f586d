#include "platform/hw/vcd_trace.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/os/clock.h"
#include "platform/os/wait_hooks.h"
#include "platform/os/version.h"

namespace {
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
}  // namespace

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
    if (failed()) {
        file_.reset();
        return false;
    }
    at_every_wait(this, [this] { flush(); });  // every wait of the program leaves the trace on disk
    return true;
}

void VcdTrace::check(int result) {
    if (result >= 0 || failed()) return;
    error_ = "cannot write trace " + name_ + ": " + std::strerror(errno);
}

void VcdTrace::flush() {
    if (!file_ || failed()) return;
    check(std::fflush(file_.get()));
}

bool VcdTrace::close() {
    if (!file_) return !failed();
    drop_wait_hook(this);
    // One more instant so that a viewer shows the last levels for a while.
    if (!failed()) check(std::fprintf(file_.get(), "#%llu\n", static_cast<ull>(last_t_ + kIdleGapUs)));
    if (!failed() && shortened_count_ > 0) {
        check(std::fprintf(file_.get(), "$comment idle stretches written as %llu s, real lengths:",
                           static_cast<ull>(kMaxIdleUs / kUsPerSecond)));
        for (const auto& [at, idle] : shortened_)
            check(std::fprintf(file_.get(), " %llu.%06llu s before #%llu", static_cast<ull>(idle / kUsPerSecond),
                               static_cast<ull>(idle % kUsPerSecond), static_cast<ull>(at)));
        if (shortened_count_ > shortened_.size())
            check(std::fprintf(file_.get(), " and %llu more", static_cast<ull>(shortened_count_ - shortened_.size())));
        check(std::fprintf(file_.get(), " $end\n"));
    }
    flush();
    errno = 0;
    const int closed = std::fclose(file_.release());
    check(closed == 0 ? 0 : -1);
    return !failed();
}

void VcdTrace::change_at(std::uint64_t t_us, char id, bool level) {
    std::uint64_t t = t_us < kIdleGapUs ? kIdleGapUs : t_us;
    if (any_change_ && t > last_in_ && t - last_in_ > kMaxIdleUs) {
        // A long quiet bus, written as the longest stretch kept as it is.
        const std::uint64_t idle = t - last_in_;
        skipped_ += idle - kMaxIdleUs;
        if (shortened_.size() < kShortenedListed) shortened_.emplace_back(t - skipped_, idle);
        ++shortened_count_;
    }
    last_in_ = t;
    t -= skipped_;
    if (any_change_ && t <= last_t_) t = last_t_ + 1;
    any_change_ = true;
    last_t_ = t;
    check(std::fprintf(file_.get(), "#%llu\n%c%c\n", static_cast<ull>(t), level ? '1' : '0', id));
}

void VcdTrace::record(std::uint64_t t_us, bool scl, bool sda) {
    if (!file_ || failed()) return;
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
