// The records commands: list the events, show a session or an event, send what the spool
// holds. They read the store the run opened; every filter goes to it as a bound parameter.
#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/command_list.h"
#include "cli/command_util.h"
#include "records/format.h"
#include "records/stamps.h"
#include "records/store.h"

namespace {

// Each command here tests io.records for null first and leaves with this line as a usage error, so
// the code after that test may use the pointer freely.
constexpr const char* kNoTarget = "no records: give --records TARGET (or set IICADJ_RECORDS)";

// An option left empty becomes no filter at all, rather than a filter that looks for an empty
// string.
std::optional<std::string> given(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}


}  // namespace

int cmd_records_list(const AppOptions& opts, const CommandArgs&, CommandIo& io) {
    if (io.records == nullptr) return command_error(io, kExitUsage, kNoTarget);
    records::Filter filter;
    filter.unit = given(opts.unit);
    filter.model = given(opts.model);
    if (opts.station_given) filter.station = opts.station;
    filter.since = given(opts.since);
    filter.until = given(opts.until);
    filter.zone = opts.utc ? records::Zone::Utc : records::Zone::Local;
    for (const std::string* date : {&opts.since, &opts.until})
        if (!date->empty() && !records::time_bound(*date, records::Bound::Since, filter.zone))
            return command_error(io, kExitUsage,
                                 "records list: not a date or time: '" + *date + "' (" + records::kTimeForms + ")");
    // Each event is printed as it is read: a million take no more memory than ten.
    records::ListingWriter writer(opts.json ? records::ListingForm::JsonLines
                                  : opts.csv ? records::ListingForm::Csv
                                             : records::ListingForm::Table);
    int lost = 0;  // errno of a write that failed
    const auto put = [&](const std::string& text) {
        errno = 0;
        if (text.empty() || std::fwrite(text.data(), 1, text.size(), io.out) == text.size()) return true;
        lost = errno != 0 ? errno : EIO;
        return false;
    };
    const records::Status listed =
        io.records->each_event(filter, [&](const records::EventRow& e) { return put(writer.add(e)); });
    if (lost != 0) return output_lost(io.err, lost, kExitOk);
    if (!listed.ok()) {
        std::fflush(io.out);
        return command_error(io, kExitUsage, "records list: " + listed.error);
    }
    return put_whole(io.out, io.err, writer.finish(), kExitOk);
}

int cmd_records_show(const AppOptions&, const CommandArgs& args, CommandIo& io) {
    if (io.records == nullptr) return command_error(io, kExitUsage, kNoTarget);
    const std::string& id = args[0];
    // Text that cannot be an id is a usage error and costs no lookup, which keeps it apart from a
    // well-formed id that nothing matches.
    if (!records::looks_like_uuid(id))
        return command_error(io, kExitUsage, "records show: '" + id + "' is no session or event id");
    // The id does not say which kind it names, so sessions are tried first and events only when no
    // session came back.
    const records::Read<records::SessionView> session = io.records->find_session(id);
    if (session.value) {
        return put_whole(io.out, io.err, records::format_session(*session.value), kExitOk);
    }
    const records::Read<records::EventRow> event = io.records->find_event(id);
    if (event.value) {
        return put_whole(io.out, io.err, records::format_event(*event.value), kExitOk);
    }
    // Two empty lookups can mean a failed read or a missing id. An error text from either one, the
    // session's first, is reported as kExitUsage; only when both are empty is the id called
    // unknown, with kExitFailed.
    const std::string& error = !session.error.empty() ? session.error : event.error;
    if (!error.empty()) return command_error(io, kExitUsage, "records show: " + error);
    return command_error(io, kExitFailed, "records show: no session or event " + id);
}

int cmd_records_sync(const AppOptions&, const CommandArgs&, CommandIo& io) {
    if (io.records == nullptr) return command_error(io, kExitUsage, kNoTarget);
    const records::StoreState before = io.records->state();
    // Events for a local file have nowhere further to go, so this counts as success and sync is
    // not called.
    if (!before.remote) {
        std::fprintf(io.out, "nothing to send: %s is a local file\n", io.records->shown_target().c_str());
        return kExitOk;
    }
    const records::Status s = io.records->sync();
    if (!s.ok()) return command_error(io, kExitFailed, "records sync: " + s.error);
    std::fprintf(io.out, "records sent to %s; nothing waits\n", io.records->shown_target().c_str());
    return kExitOk;
}
