/*
 * Turns what the program did to a monitor or a model file into events for the records store.
 * Finished actions go through event(), which adds the current unit and model file, and then
 * append(), which stores them with their result. Writes to the monitor's memory take two steps:
 * begin_write stores the intent and returns a ticket, and end_write closes that same event by the
 * ticket's id. The unit and model file can change during a run, so the order of calls decides what
 * an event carries. Failures to store finished actions or to close a write meet in problem_, which
 * keeps the first.
 */
#include "recorder/store_recorder.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "model/record_fields.h"
#include "model/sfd.h"
#include "platform/os/number_text.h"
#include "records/sha256.h"

namespace {

records::Result result_of(journal::Outcome outcome) {
    switch (outcome) {
        case journal::Outcome::Ok: return records::Result::Ok;
        case journal::Outcome::Refused: return records::Result::Refused;
        case journal::Outcome::Failed: return records::Result::Failed;
    }
    // Reached only by a value outside the enumeration, which is recorded as a failure rather than
    // a success.
    return records::Result::Failed;
}

const char* action_of(journal::WriteKind kind) {
    switch (kind) {
        case journal::WriteKind::EdidWrite: return records::kActionEdidWrite;
        case journal::WriteKind::EepromRestore: return records::kActionEepromRestore;
        case journal::WriteKind::EepromClear: return records::kActionEepromClear;
        case journal::WriteKind::EepromInit: return records::kActionEepromInit;
    }
    return records::kActionEdidWrite;
}

std::string hex_code(int code) { return "0x" + hex2(static_cast<unsigned>(code)); }

std::string block_name(int block) { return hex2(static_cast<unsigned>(block)); }

nlohmann::json block_list(const std::vector<int>& blocks) {
    nlohmann::json list = nlohmann::json::array();
    for (int b : blocks) list.push_back(block_name(b));
    return list;
}

// The fields of a model record whose values differ between two images, old and new.
nlohmann::json changed_fields(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
    nlohmann::json changed = nlohmann::json::array();
    // The new image must be a full record, as the fields are read from it at fixed offsets. Any
    // other size gives an empty list.
    if (after.size() != kSfdSize) return changed;
    std::array<std::uint8_t, kSfdSize> old_image{};
    // The smaller of the two sizes keeps the copy inside both buffers. A shorter old image leaves
    // zeros behind it, but those are not reported as old values.
    std::copy_n(before.begin(), std::min(before.size(), old_image.size()), old_image.begin());
    const RecordImage old_view(old_image);
    const RecordImage new_view(after.data(), kSfdSize);
    for (const RecordField& f : record_fields()) {
        const std::size_t n = field_size(f.kind);
        // Fields are compared by their raw bytes, from offset to offset + n. An old image that is
        // not a full record makes every field count as changed: a new file, with nothing before,
        // lists them all with a null "old".
        const bool same = before.size() == kSfdSize &&
                          std::equal(old_image.begin() + static_cast<std::ptrdiff_t>(f.offset),
                                     old_image.begin() + static_cast<std::ptrdiff_t>(f.offset + n),
                                     after.begin() + static_cast<std::ptrdiff_t>(f.offset));
        if (same) continue;
        nlohmann::json field = {{"field", f.name}};
        if (!f.meaning.empty()) field["meaning"] = f.meaning;
        field["old"] = before.size() == kSfdSize ? nlohmann::json(field_value(f, old_view)) : nlohmann::json(nullptr);
        field["new"] = field_value(f, new_view);
        changed.push_back(std::move(field));
    }
    return changed;
}

bool names_model_file(const std::string& name) {
    constexpr std::string_view kExtension = ".SFD";
    // Keeps the step back from the end of the name within the string.
    if (name.size() < kExtension.size()) return false;
    // Only the name's letters are raised to capitals, as the extension is already in them: 'd'
    // becomes 'D', so "a.sfd" and "A.SFD" both pass.
    return std::equal(kExtension.begin(), kExtension.end(), name.end() - static_cast<std::ptrdiff_t>(kExtension.size()),
                      [](char a, char b) { return a == (b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b); });
}

}  // namespace

StoreRecorder::StoreRecorder(records::Store& store, std::optional<std::string> unit,
                             std::optional<std::string> model_file)
    : store_(store), unit_(std::move(unit)), model_file_(std::move(model_file)) {}

records::NewEvent StoreRecorder::event(const char* action, nlohmann::json details) const {
    // The unit and model file are copied as they stand now; a later change to either does not
    // reach an event already made.
    return records::NewEvent{action, unit_, model_file_, std::move(details)};
}

void StoreRecorder::append(const records::NewEvent& e, records::Result result) {
    const records::EventWritten written = store_.append_event(e, result);
    // Only the first failure is kept, and a later success does not clear it.
    if (!written.ok() && problem_.empty()) problem_ = written.error;
}

void StoreRecorder::adjustment(const journal::Adjustment& record) {
    nlohmann::json items = nlohmann::json::array();
    for (const journal::AdjustItem& item : record.items)
        items.push_back({{"item", item.item},
                         {"title", item.title},
                         {"entry", item.entry},
                         {"sent", item.last_sent ? nlohmann::json(*item.last_sent) : nlohmann::json(nullptr)}});
    // The result is Ok whether the screen was saved or left; "ended" tells the two apart. An item
    // for which nothing was sent has a null "sent".
    append(event(records::kActionAdjust,
                 {{"screen", record.screen}, {"ended", record.saved ? "saved" : "left"}, {"items", std::move(items)}}),
           records::Result::Ok);
}

void StoreRecorder::service(const journal::ServiceCommand& record) {
    nlohmann::json details = {{"command", record.command}};
    // A command without a value has no "value" key at all, rather than a null one.
    if (record.value) details["value"] = *record.value;
    append(event(records::kActionService, std::move(details)), result_of(record.outcome));
}

journal::WriteTicket StoreRecorder::begin_write(const journal::WriteIntent& intent) {
    nlohmann::json details = nlohmann::json::object();
    if (!intent.source.empty()) details["source"] = intent.source;
    if (!intent.blocks.empty()) details["blocks"] = block_list(intent.blocks);
    // An EDID is kept whole as hex text, while a restored image is kept only as its SHA-256.
    // Clearing and initialising add nothing here beyond the source and blocks already set.
    switch (intent.kind) {
        case journal::WriteKind::EdidWrite: details["edid"] = hex_text(intent.bytes); break;
        case journal::WriteKind::EepromRestore: details["image_sha256"] = sha256_hex(intent.bytes); break;
        case journal::WriteKind::EepromClear:
        case journal::WriteKind::EepromInit: break;
    }
    records::NewEvent e = event(action_of(intent.kind), std::move(details));
    // The model named by the intent comes first. Failing that, an EDID written from a model file
    // counts for that file: with the source "A.sfd" the event carries "A.sfd". In the remaining
    // cases the current model file stays.
    if (!intent.model_file.empty())
        e.model = intent.model_file;
    else if (intent.kind == journal::WriteKind::EdidWrite && names_model_file(intent.source))
        e.model = intent.source;
    const records::EventWritten written = store_.begin_event(e);
    // The ticket carries the error back with an empty id. The problem_ text is left alone, since
    // the caller learns of the failure here, before writing.
    if (!written.ok()) return {"", true, written.error};
    return {written.id, false, ""};
}

void StoreRecorder::end_write(const journal::WriteTicket& ticket, const journal::WriteResult& result) {
    const nlohmann::json details = {{"bytes_differing", result.differing}, {"bytes_refused", result.refused_bytes}};
    // Closes the event that begin_write opened instead of adding one, so the ticket must come from
    // a begin_write that succeeded. A failure here is kept, because the write itself has already
    // been tried.
    const records::Status s = store_.end_event(ticket.id, result_of(result.outcome), details);
    if (!s.ok() && problem_.empty()) problem_ = s.error;
}

void StoreRecorder::backup(const journal::Backup& record) {
    append(event(records::kActionEepromBackup,
                 {{"file", record.file}, {"bytes", record.image.size()}, {"image_sha256", sha256_hex(record.image)}}),
           result_of(record.outcome));
}

void StoreRecorder::vcp_set(const journal::VcpSet& record) {
    append(event(records::kActionVcpSet, {{"code", hex_code(record.code)}, {"value", record.value}}),
           result_of(record.outcome));
}

void StoreRecorder::model_save(const journal::ModelSave& record) {
    records::NewEvent e = event(records::kActionModelSave, {{"file", record.file},
                                                            {"new_file", record.before.empty()},
                                                            {"changed", changed_fields(record.before, record.after)}});
    // The event belongs to the file that was saved, which need not be the current one. The current
    // model file does not change.
    e.model = record.file;
    append(e, record.saved ? records::Result::Ok : records::Result::Failed);
}

void StoreRecorder::model_select(const journal::ModelSelect& record) {
    // Set before the event is made, so that the selection itself is already recorded under the new
    // model file, as are the events after it.
    model_file_ = record.file;
    append(event(records::kActionModelSelect, {{"file", record.file}, {"work_name", record.work_name}}),
           records::Result::Ok);
}

// Applies to events made from now on. A write already begun keeps the unit it was begun with.
void StoreRecorder::set_unit(std::optional<std::string> unit) { unit_ = std::move(unit); }

void StoreRecorder::note(const std::string& text) {
    // A note is stored with the result Failed, whatever its text says.
    append(event(records::kActionNote, {{"text", text}}), records::Result::Failed);
}

journal::RecordsState StoreRecorder::state() {
    const records::StoreState s = store_.state();
    // The first value is true only for a remote store that is not online; a local store does not
    // set it.
    return {s.remote && !s.online, s.waiting, problem_};
}
