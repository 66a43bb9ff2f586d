// One unit: serial, reservation, display, write and verify, inspection, record.
#include "production/unit.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "bus/ddc_edid.h"
#include "bus/memory_frame.h"
#include "bus/presence.h"
#include "bus/transport.h"
#include "edid/checks.h"
#include "edid/decode.h"
#include "edid/setters.h"
#include "eeprom/transfer.h"
#include "journal/journal.h"
#include "model/sfd.h"
#include "platform/os/clock.h"
#include "platform/os/number_text.h"
#include "production/unit_json.h"

namespace line {

namespace {

constexpr std::uint64_t kUsPerMs = 1000;

// Milliseconds since `since` on the program's clock, and the clock moved on to now.
std::int64_t lap(std::uint64_t& since) {
    const std::uint64_t t = now_us();
    const auto ms = static_cast<std::int64_t>((t - since) / kUsPerMs);
    since = t;
    return ms;
}

// The unit's event details: its JSON and the claim it runs under. The intent is written
// before the unit has a verdict, so it has none.
nlohmann::json details_of(const UnitResult& r, std::int64_t claim, bool finished) {
    nlohmann::json d = unit_json(r);
    if (!finished) d["result"] = d["verdict"] = nullptr;
    d["claim"] = claim;
    return d;
}

// What the block read back says against what was meant; "ok" when they agree.
std::string inspect(const edid::Block& meant, const edid::Block& read) {
    const edid::Decoded want = edid::decode(meant);
    const edid::Decoded got = edid::decode(read);
    std::string diff;
    const auto add = [&diff](const std::string& what) { diff += (diff.empty() ? "" : "; ") + what; };
    if (got.serial != want.serial)
        add("serial number " + std::to_string(got.serial) + ", not " + std::to_string(want.serial));
    const std::string want_text = want.serial_text().value_or("");
    const std::string got_text = got.serial_text().value_or("");
    if (got_text != want_text) add("serial text '" + got_text + "', not '" + want_text + "'");
    if (got.made.week != want.made.week || got.made.year != want.made.year)
        add("made " + week_text({got.made.year, got.made.week}) + ", not " +
            week_text({want.made.year, want.made.week}));
    if (!got.checksum_ok) add("checksum wrong");
    return diff.empty() ? "ok" : diff;
}

// What a PC will see: the EDID read at 0x50 over DDC2B, where the monitor's controller serves
// its copy. A port that does not answer leaves the read through the display, said as such.
void inspect_unit(UnitResult& r) {
    const DdcEdid pc = read_ddc_edid(false);
    if (pc.answered) {
        edid::Block got{};
        std::copy_n(pc.bytes.begin(), got.size(), got.begin());
        r.inspection_via = kInspectionDdc;
        r.inspection = inspect(r.written, got);
        return;
    }
    r.inspection_via = kInspectionDisplay;
    r.inspection_note = "nothing answers at 0x50 (DDC2B): read back through the display";
    Edid read{};
    if (read_eeprom(kEdidBlock, kEdidOffset, read) != 0) {
        r.inspection = "no answer to the EDID read";
        return;
    }
    edid::Block got{};
    std::copy(read.begin(), read.end(), got.begin());
    r.inspection = inspect(r.written, got);
}

// A step of a unit: the face is told, and the run shows the records it still lives.
struct Steps {
    const UnitHooks& hooks;
    records::Store& store;
    std::uint64_t last_sign_us = now_us();  // the claim, or the last heartbeat written
    bool stale = false;
    void operator()(std::string_view what) {
        // Silent for half the time after which another run may take the claim up: too late
        // to write the monitor under it, whatever a heartbeat now says.
        constexpr std::uint64_t kStaleUs = static_cast<std::uint64_t>(records::kHolderSilenceSeconds) * 1000000 / 2;
        stale = stale || now_us() - last_sign_us > kStaleUs;
        if (store.beat()) last_sign_us = now_us();
        if (hooks.on_step) hooks.on_step(what);
    }
    bool claim_gone_stale() const { return stale; }
};

// What the code gives: refused before anything is done when it is not a code of this line.
UnitSerial checked_serial(const StationSetup& setup, std::string_view code) {
    if (setup.code_pattern && !setup.code_pattern->whole_match(code)) {
        UnitSerial bad;
        bad.error = "code '" + std::string(code) + "' does not match --code-pattern " + setup.code_pattern->text();
        return bad;
    }
    UnitSerial serial = serial_of(code, setup.rule);
    if (serial.ok() && !setup.code_pattern && serial.text.find(' ') != std::string::npos) {
        serial.error = "serial '" + serial.text + "' has a space inside: a misread, scan again";
        serial.number.reset();
    }
    return serial;
}

UnitResult refused(UnitResult& r, Verdict verdict, const std::string& reason) {
    r.verdict = verdict;
    r.reason = reason;
    return r;
}

}  // namespace

const char* verdict_text(Verdict verdict) {
    switch (verdict) {
        case Verdict::Pass: return "pass";
        case Verdict::BadCode: return "bad code";
        case Verdict::ModelRefused: return "model EDID refused";
        case Verdict::Taken: return "serial used";
        case Verdict::RecordsError: return "records";
        case Verdict::BusUnusable: return "bus unusable";
        case Verdict::NoDisplay: return "no display";
        case Verdict::VerifyFailed: return "verify failed";
        case Verdict::InspectionFailed: return "inspection failed";
    }
    return "?";
}

std::optional<ModelEdid> load_model(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot open " + path;
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != kSfdSize) {
        why = path + " is " + std::to_string(bytes.size()) + " bytes, not a model file of " +
              std::to_string(kSfdSize);
        return std::nullopt;
    }
    ModelEdid model;
    model.file = path;
    model.name = std::filesystem::path(path).filename().string();
    for (std::size_t i = 0; i < model.block.size(); ++i)
        model.block[i] = static_cast<std::uint8_t>(bytes[kModelEdidOffset + i]);
    return model;
}

std::optional<edid::Block> serialised_edid(const StationSetup& setup, const UnitSerial& serial, std::string& why) {
    edid::Block block = setup.model.block;
    edid::Changes changes;
    changes.serial = serial.number.value_or(0);
    changes.serial_text = serial.text;
    changes.made = std::pair{setup.made.week, setup.made.year};
    if (const edid::SetResult set = edid::apply(block, changes); !set) {
        why = set.reason;
        return std::nullopt;
    }
    for (const edid::Problem& p : edid::check(block))
        if (p.severity == edid::Severity::error) {
            why = "the model's EDID: " + p.text;
            return std::nullopt;
        }
    return block;
}

std::string product_key(const edid::Block& block) {
    const edid::Decoded d = edid::decode(block);
    char key[16];
    std::snprintf(key, sizeof key, ":%04X", d.product);
    return d.vendor.letters + key;
}

UnitResult run_unit(records::Store& store, const StationSetup& setup, std::string_view code, bool rework,
                    const UnitHooks& hooks) {
    UnitResult r;
    r.code = std::string(code);
    r.made = week_text(setup.made);
    std::uint64_t clock = now_us();

    r.serial = checked_serial(setup, code);
    if (!r.serial.ok()) return refused(r, Verdict::BadCode, r.serial.error);
    std::string why;
    const std::optional<edid::Block> block = serialised_edid(setup, r.serial, why);
    if (!block) return refused(r, Verdict::ModelRefused, why);
    r.written = *block;
    if (!bus_silence_reason().empty())
        return refused(r, Verdict::BusUnusable, "the bus cannot be used: " + bus_silence_reason());

    Steps step{hooks, store};
    step("reserving the serial");
    records::ReserveRequest request;
    request.serial = r.serial.text;
    request.unit = r.code;
    request.model = setup.model.name;
    request.product = product_key(setup.model.block);
    request.serial_number = r.serial.number;
    request.rework = rework;
    request.offline_block = setup.offline_serials && r.serial.number && setup.offline_serials->holds(*r.serial.number);
    const records::Reservation claim = store.reserve_serial(request);
    step.last_sign_us = now_us();
    r.times.reserve = lap(clock);
    switch (claim.outcome) {
        case records::Reservation::Outcome::Reserved: break;
        case records::Reservation::Outcome::Taken:
            r.reworkable = claim.reworkable;
            return refused(r, Verdict::Taken, claim.reason);
        case records::Reservation::Outcome::Offline: {
            std::string reason = claim.reason;
            if (setup.offline_serials && r.serial.number)
                reason += "; serial " + std::to_string(*r.serial.number) + " is not in this station's block " +
                          std::to_string(setup.offline_serials->first) + "-" +
                          std::to_string(setup.offline_serials->last);
            return refused(r, Verdict::RecordsError, reason);
        }
        case records::Reservation::Outcome::Error:
            return refused(r, Verdict::RecordsError,
                           std::string(journal::kRecordsRefusedLine) + " (" + claim.reason + ")");
    }
    r.rework = claim.rework || request.rework;
    r.offline = request.offline_block && !store.state().online;

    // The intent first: a unit cut off from here on reads as incomplete, never as nothing.
    records::NewEvent event;
    event.action = records::kActionUnit;
    event.unit = r.code;
    event.model = setup.model.name;
    event.details = details_of(r, claim.claim, false);
    const records::EventWritten intent = store.begin_event(event);
    if (!intent.ok()) {
        (void)store.finish_serial(r.serial.text, claim.claim, records::ClaimResult::Failed, "records");
        return refused(r, Verdict::RecordsError,
                       std::string(journal::kRecordsRefusedLine) + " (" + intent.error + ")");
    }
    r.event_id = intent.id;

    step("waiting for the display");
    const bool answered = wait_for_display();
    r.times.presence = lap(clock);
    if (!answered) {
        r.verdict = Verdict::NoDisplay;
        r.reason = "the display did not answer within " + std::to_string(kPresenceBoundMs / 1000) + " s";
    } else if (step("writing the EDID"); step.claim_gone_stale()) {
        // The run was held up (stopped, starved) so long that its claim may be taken up.
        r.verdict = Verdict::RecordsError;
        r.reason = "the run was held up too long to keep its claim of serial " + r.serial.text;
    } else {
        r.touched = true;
        Edid meant{};
        std::copy(r.written.begin(), r.written.end(), meant.begin());
        Edid back{};
        r.verify_errors = write_and_verify_edid(meant, back);
        r.times.write = lap(clock);

        step("inspecting");
        inspect_unit(r);
        r.times.inspect = lap(clock);
        if (r.verify_errors != 0) {
            r.verdict = Verdict::VerifyFailed;
            r.reason = "verify failed: " + std::to_string(r.verify_errors) + " byte" +
                       (r.verify_errors == 1 ? "" : "s") + " read back different";
        } else if (r.inspection != "ok" && r.inspection_via == kInspectionDdc) {
            // The EEPROM holds the new EDID (the verify says so) and the DDC port serves
            // another: a controller that copies the EDID to its port only at power-on.
            r.verdict = Verdict::InspectionFailed;
            r.reason = kStaleDdcReason;
        } else if (r.inspection != "ok") {
            r.verdict = Verdict::InspectionFailed;
            r.reason = "inspection: " + r.inspection;
        } else {
            r.verdict = Verdict::Pass;
        }
    }

    step("recording");
    const bool pass = r.passed();
    const records::Result result = pass                               ? records::Result::Ok
                                   : r.verdict == Verdict::NoDisplay ? records::Result::Refused
                                                                     : records::Result::Failed;
    const records::Status ended = store.end_event(r.event_id, result, details_of(r, claim.claim, true));
    const records::Status finished = store.finish_serial(
        r.serial.text, claim.claim, pass ? records::ClaimResult::Passed : records::ClaimResult::Failed,
        pass ? "" : verdict_text(r.verdict));
    r.times.record = lap(clock);
    if (!ended.ok() || !finished.ok()) {
        const std::string error = !ended.ok() ? ended.error : finished.error;
        r.reason = (r.reason.empty() ? "" : r.reason + "; ") + "records: " + error;
        r.verdict = Verdict::RecordsError;
    }
    return r;
}

}  // namespace line
