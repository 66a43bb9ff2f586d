// records report: the line's units, yield, reworks and failures, as text, JSON or a page.
#include <cstdint>
#include <cstdio>
#include <span>

#include <nlohmann/json.hpp>

#include "cli/command_list.h"
#include "cli/command_util.h"
#include "cli/json_out.h"
#include "cli/line_records.h"
#include "cli/records_open.h"
#include "cli/report_page.h"
#include "records/format.h"
#include "records/store.h"

int cmd_records_report(const AppOptions& opts, const CommandArgs&, CommandIo& io) {
    records::ReportQuery query;
    if (!opts.by.empty()) {
        const std::optional<records::ReportBy> by = records::report_by_from_text(opts.by);
        if (!by) return command_error(io, kExitUsage, "--by wants hour, day, station, model or operator");
        query.by = *by;
    }
    if (!opts.since.empty()) query.since = opts.since;
    if (!opts.until.empty()) query.until = opts.until;
    query.zone = opts.utc ? records::Zone::Utc : records::Zone::Local;
    query.over_time = !opts.html.empty();
    std::string why;
    if (!opts.html.empty() && !can_write_file(opts.html, why)) return command_error(io, kExitUsage, why);
    records::StoreOpened opened = open_store(opts, records_target(opts, kLineRecords));
    if (!opened.store) return command_error(io, kExitUsage, "records: " + opened.error);
    const records::Read<records::Report> report = opened.store->report(query);
    if (!report.value) return command_error(io, kExitUsage, "records: " + report.error);
    if (!opts.html.empty()) {
        const std::string page = report_page(*report.value, query.by, opened.store->shown_target());
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(page.data()), page.size());
        if (!write_output(io, opts.html, bytes)) return command_error(io, kExitUsage, output_error(opts.html));
    }
    if (opts.json) {
        print_json(io.out, records::report_json(*report.value));
    } else {
        std::fputs(report_text(*report.value, query.by).c_str(), io.out);
    }
    return kExitOk;
}
