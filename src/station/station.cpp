// The station screen's loop: scans, units, questions, the swap of the monitor.
#include "station/station.h"

#include <chrono>
#include <ctime>

#include "bus/presence.h"
#include "platform/os/clock.h"
#include "platform/os/wait_hooks.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/speaker.h"
#include "production/unit_json.h"
#include "records/stamps.h"

namespace line {

namespace {

// Keys that come within this long of each other are one burst: a scanner types a whole code
// (and its Enter) in a few milliseconds a key, a hand takes a tenth of a second or more.
constexpr int kBurstGapMs = 60;
constexpr unsigned kFailHz = 440, kRefuseHz = 880, kToneMs = 250;
constexpr unsigned kSwapPollMs = 200;
constexpr int kSwapChecks = 2;  // presence checks in a row that agree before the swap moves on
constexpr int kF2Scan = 0x3C;
constexpr std::size_t kMaxOperator = 40;

constexpr const char* kScanHelp = "Scan a unit's code (or type it and Enter)   F2: operator   Esc: leave";
constexpr const char* kUnitBusy = "unit in progress: scan again after the verdict";

// What came in one burst of keys: its characters, and whether it held an Enter.
struct Burst {
    std::string text;
    int keys = 0;
    bool enter = false;
    bool esc = false;
    int scan = -1;  // a lone extended key's scan code
};

// Waits for a key and takes it with every key that follows it within the burst gap.
Burst read_burst() {
    Burst b;
    do {
        const int c = read_char();
        ++b.keys;
        if (c == 0) {
            b.scan = read_char();
        } else if (c == key_char::kEnter) {
            b.enter = true;
        } else if (c == key_char::kEsc) {
            b.esc = true;
        } else if (c >= 0x20 && c <= 0x7E && b.text.size() < kMaxCode) {
            b.text += static_cast<char>(c);
        }
    } while (key_within(kBurstGapMs));
    return b;
}

// Throws away what was typed so far and the rest of a burst under way.
void flush_keys() {
    do {
        (void)discard_keys();
    } while (key_within(kBurstGapMs));
}

void tone(unsigned hz) {
    sound(hz);
    delay_ms(kToneMs);
    nosound();
}

// A question answered by Y or N pressed alone; Esc is N. A burst (a scan, a Y inside a label)
// is no answer: it is refused with a tone and the question stays.
// whole: the question is long (it carries a reason) and is put in the verdict's place; a
// short one goes on the status row and leaves the verdict as it is.
bool ask_yes(const std::string& question, const std::string& help, bool whole) {
    flush_keys();
    if (whole) {
        draw_question(question);
        draw_status("answer with Y or N, pressed alone", false);
    } else {
        draw_status(question + "  (Y or N alone)", false);
    }
    help_line(help);
    for (;;) {
        const Burst b = read_burst();
        if (b.keys == 1) {
            if (b.text == "y" || b.text == "Y") return true;
            if (b.text == "n" || b.text == "N" || b.esc) return false;
            continue;
        }
        draw_status("that was a scan, not an answer: press Y or N", true);
        tone(kRefuseHz);
    }
}

std::string records_state(records::Store& store) {
    const records::StoreState s = store.state();
    const std::string waiting = s.waiting > 0 ? ", " + std::to_string(s.waiting) + " waiting" : "";
    if (!s.remote || s.online) return "online" + waiting;
    return "offline" + (waiting.empty() ? ", 0 waiting" : waiting);
}

// Between units the station asks its server every few seconds whether it still answers (a
// call within the records' deadline) and shows the records' state as it changes.
constexpr int kIdleCheckMs = 3000;

// Waits for a key up to the idle check's interval. False when none came in that time; a key
// source that cannot wait with a bound (it answers at once) is waited on until a key comes.
bool key_or_idle() {
    const std::uint64_t from = now_us();
    if (key_within(kIdleCheckMs)) return true;
    if (now_us() - from >= static_cast<std::uint64_t>(kIdleCheckMs) * 1000 / 2) return false;
    return true;  // the read that follows waits
}

// The start of the local day, as the records' times (UTC) write it.
std::string local_midnight_utc() {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    day.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&day);
    std::tm utc{};
    gmtime_r(&midnight, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The station's units and first-pass yield of the local day, and its last units, from the
// records; what is not known stays as it was shown. False when the list could not be read.
bool refresh_from_records(records::Store& store, StationView& view) {
    view.records = records_state(store);
    view.operator_name = store.session().operator_name;
    records::ReportQuery today;
    today.since = local_midnight_utc();
    today.by = records::ReportBy::Station;
    today.lists = false;  // the counts are all the screen shows
    const records::Read<records::Report> report = store.report(today);
    if (report.value) {
        view.today_units = 0;
        view.today_yield = 0;
        for (const records::ReportCounts& g : report.value->groups)
            if (g.key == view.station) {
                view.today_units = g.units;
                view.today_yield = g.first_pass_yield();
            }
    } else {
        view.today_units = -1;
    }
    const records::Read<std::vector<records::Store::StationUnit>> units = store.station_units(view.station, kLastUnits);
    if (!units.value) return false;
    view.last.clear();
    for (const records::Store::StationUnit& u : *units.value) {
        std::optional<bool> passed;
        if (u.result) passed = *u.result == records::ClaimResult::Passed;
        view.last.push_back({u.serial, passed, u.result ? u.reason : "cut off"});
    }
    return true;
}

// While a unit runs, every key is refused as it comes (a scan is never kept for later), with
// a tone and a line that says so.
class BusyGuard {
public:
    BusyGuard() {
        flush_keys();
        at_every_wait(this, [this] { refuse_keys(); });
    }
    ~BusyGuard() {
        drop_wait_hook(this);
        if (sounding_) nosound();
        refuse_keys();
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    void refuse_keys() {
        if (sounding_ && now_us() - tone_from_us_ >= static_cast<std::uint64_t>(kToneMs) * 1000) {
            nosound();
            sounding_ = false;
        }
        if (!key_waiting() || discard_keys() == 0) return;
        refused_ = true;
        draw_status(kUnitBusy, true);
        if (!sounding_) {
            sound(kRefuseHz);
            sounding_ = true;
            tone_from_us_ = now_us();
        }
    }
    bool refused() const { return refused_; }

private:
    bool refused_ = false;
    bool sounding_ = false;
    std::uint64_t tone_from_us_ = 0;
};

UnitResult run_guarded(records::Store& store, const StationSetup& setup, const std::string& code, bool rework,
                       bool& refused) {
    BusyGuard guard;
    draw_status("writing: do not unplug", true);
    UnitHooks hooks;
    hooks.on_step = [&guard](std::string_view step) {
        guard.refuse_keys();
        help_line(std::string(step) + "...");
    };
    UnitResult r = run_unit(store, setup, code, rework, hooks);
    refused = refused || guard.refused();
    return r;
}

// After a verdict: the display goes silent (the monitor is taken off) and answers again (the
// next one is on) before another scan is taken. Esc leaves the wait, and the station.
bool wait_for_swap() {
    const char* steps[] = {"swap: take the monitor off the fixture", "swap: waiting for the next monitor"};
    for (int phase = 0; phase < 2; ++phase) {
        draw_status(steps[phase], false);
        help_line("Change the monitor on the fixture   Esc: leave the station");
        for (int agreeing = 0; agreeing < kSwapChecks;) {
            delay_ms(kSwapPollMs);
            if (key_waiting()) {
                const Burst b = read_burst();
                if (b.esc && b.keys == 1) return false;
                draw_status("swap the monitor first, then scan", true);
                tone(kRefuseHz);
                draw_status(steps[phase], false);
            }
            const bool answers = presence_chk() == 0;
            agreeing = answers == (phase == 1) ? agreeing + 1 : 0;
        }
    }
    flush_keys();
    return true;
}

// The new operator's name or badge, typed or scanned and Enter; nothing for Esc.
std::optional<std::string> ask_operator() {
    flush_keys();
    std::string name;
    help_line("Type the operator's name or scan the badge, then Enter   Esc: keep");
    for (;;) {
        draw_status("Operator: " + name, false);
        const int c = read_char();
        if (c == 0) {
            (void)read_char();
            continue;
        }
        if (c == key_char::kEsc) return std::nullopt;
        if (c == key_char::kEnter) {
            if (!name.empty()) return name;
            continue;
        }
        if (c == key_char::kBackspace) {
            if (!name.empty()) name.pop_back();
        } else if (c >= 0x20 && c <= 0x7E && name.size() < kMaxOperator) {
            name += static_cast<char>(c);
        }
    }
}

struct Station {
    records::Store& store;
    const StationSetup& setup;
    const StationOptions& options;
    StationView view;
    int units = 0;

    // refresh_from_records, and a unit just run listed here when the records cannot say.
    void redraw(const UnitResult* just_run = nullptr) {
        if (!refresh_from_records(store, view) && just_run != nullptr && !just_run->untouched_refusal()) {
            view.last.push_front({just_run->serial.text, just_run->passed(),
                                  just_run->passed() ? "" : verdict_text(just_run->verdict)});
            while (view.last.size() > kLastUnits) view.last.pop_back();
        }
        view.help = kScanHelp;
        draw_station(view);
    }

    // One scanned code: its unit, a question where one is asked, and the verdict.
    VerdictKind scan(const std::string& code) {
        clear_verdict();
        bool refused = false;
        UnitResult r = run_guarded(store, setup, code, false, refused);
        if (r.verdict == Verdict::Taken && r.reworkable) {
            if (ask_yes(r.reason + ". Rework this unit? (Y/N)", "Y: rework the unit   N or Esc: leave it as it is",
                    true))
                r = run_guarded(store, setup, code, true, refused);
        }
        if (r.verdict != Verdict::BadCode) ++units;
        flush_keys();
        redraw(&r);
        const VerdictShown shown = verdict_of(r);
        draw_verdict(shown);
        draw_status(refused ? "a scan during the unit was refused: rescan it" : "", refused);
        if (shown.kind == VerdictKind::Fail) tone(kFailHz);
        if (shown.kind == VerdictKind::NotTested) tone(kRefuseHz);
        return shown.kind;
    }

    bool leave() {
        const bool yes = ask_yes("Leave the station? (Y/N)", "Y: leave   N or Esc: stay", false);
        draw_status("", false);
        help_line(view.help);
        return yes;
    }

    // An idle station's look at its server; the records' row changes when their state does.
    void idle_check() {
        store.check();
        const std::string state = records_state(store);
        if (state == view.records) return;
        view.records = state;
        draw_records(view.records, view.scan);
    }

    void change_operator() {
        const std::optional<std::string> name = ask_operator();
        draw_status("", false);
        if (name) {
            if (const records::Status s = store.change_operator(*name); !s.ok()) {
                draw_status("operator not changed: " + s.error, true);
                help_line(view.help);
                return;
            }
        }
        redraw();
    }
};

}  // namespace

int run_station_screen(records::Store& store, const StationSetup& setup, const StationOptions& options) {
    Station st{store, setup, options, {}, 0};
    st.view.model = setup.model.name;
    st.view.station = setup.station;
    st.redraw();
    for (;;) {
        if (st.view.scan.empty() && !key_or_idle()) {
            st.idle_check();
            continue;
        }
        const int c = read_char();
        if (c == 0) {
            if (read_char() == kF2Scan) st.change_operator();
            continue;
        }
        if (c == key_char::kEsc) {
            if (st.leave()) return st.units;
            continue;
        }
        if (c == key_char::kBackspace) {
            if (!st.view.scan.empty()) st.view.scan.pop_back();
            draw_code(st.view.scan);
            continue;
        }
        if (c != key_char::kEnter) {
            if (c >= 0x20 && c <= 0x7E && st.view.scan.size() < kMaxCode) st.view.scan += static_cast<char>(c);
            draw_code(st.view.scan);
            continue;
        }
        if (st.view.scan.empty()) continue;
        const std::string code = std::exchange(st.view.scan, "");
        draw_code("");
        // Only a unit that was touched is taken off: a refused scan leaves it on the fixture.
        if (st.scan(code) == VerdictKind::NotTested || !options.wait_swap) continue;
        while (!wait_for_swap())
            if (st.leave()) return st.units;
        draw_status("", false);
        help_line(st.view.help);
    }
}

}  // namespace line
