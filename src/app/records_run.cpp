#include "app/records_run.h"

#include <cstdio>
#include <filesystem>

#include "app/bus_kinds.h"
#include "cli/records_open.h"
#include "journal/journal.h"
#include "model/files.h"
#include "model/names.h"
#include "model/safe_file.h"
#include "platform/os/exit.h"
#include "recorder/store_recorder.h"
#include "records/store.h"

namespace {

// The current model file of the working directory, as MNT.WRK names it, when it is there.
std::optional<std::string> current_model_file() {
    FirstWord word(kWorkNameMax);
    if (!read_file_bytes(find_in_current_directory(kWorkFileName), [&](char c) { return word.feed(c); }))
        return std::nullopt;
    const std::string file = model_file_name(word.word());
    // The name comes from a file's contents, so one that leads out of the working directory counts
    // as no model file.
    if (!stays_in_current_directory(file)) return std::nullopt;
    const std::string found = find_in_current_directory(file);
    // With an error code the check returns false for a missing or unreadable path instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(found, ec)) return std::nullopt;
    return found;
}

std::optional<std::string> unit_of(const AppOptions& opts) {
    if (opts.unit.empty()) return std::nullopt;
    return opts.unit;
}

// The recorder starts the run's session with its first event.
class SessionRecorder final : public journal::Recorder {
public:
    // inner_ is built from info_.model_file, so info_ must stay declared before inner_: members
    // are initialised in declaration order.
    SessionRecorder(records::Store& store, records::SessionInfo info, std::optional<std::string> unit)
        : store_(store), info_(std::move(info)), inner_(store, std::move(unit), info_.model_file) {}

    void adjustment(const journal::Adjustment& r) override { if (begin_done()) inner_.adjustment(r); }
    void service(const journal::ServiceCommand& r) override { if (begin_done()) inner_.service(r); }
    // A session that cannot be started refuses the write: nothing is sent to the monitor.
    journal::WriteTicket begin_write(const journal::WriteIntent& i) override {
        if (std::string why = begin(); !why.empty()) return {"", true, why};
        return inner_.begin_write(i);
    }
    void end_write(const journal::WriteTicket& t, const journal::WriteResult& r) override { inner_.end_write(t, r); }
    void backup(const journal::Backup& r) override { if (begin_done()) inner_.backup(r); }
    void vcp_set(const journal::VcpSet& r) override { if (begin_done()) inner_.vcp_set(r); }
    void model_save(const journal::ModelSave& r) override { if (begin_done()) inner_.model_save(r); }
    void model_select(const journal::ModelSelect& r) override { if (begin_done()) inner_.model_select(r); }
    void set_unit(std::optional<std::string> unit) override { inner_.set_unit(std::move(unit)); }
    void note(const std::string& text) override { if (begin_done()) inner_.note(text); }
    journal::RecordsState state() override {
        journal::RecordsState s = inner_.state();
        s.lost = problem();
        return s;
    }

    // The first record of something done that was kept nowhere ("" while none).
    const std::string& problem() const { return problem_.empty() ? inner_.problem() : problem_; }

private:
    // The session started, or why it cannot be.
    std::string begin() {
        if (started_) return "";
        const records::Status s = store_.start_session(info_);
        started_ = s.ok();
        return s.error;
    }
    // For an event of something already done: a session that cannot be started loses it.
    bool begin_done() {
        const std::string why = begin();
        if (!why.empty() && problem_.empty()) problem_ = why;
        return why.empty();
    }
    records::Store& store_;
    records::SessionInfo info_;
    StoreRecorder inner_;
    bool started_ = false;
    std::string problem_;
};

RecordsRun* g_run = nullptr;

}  // namespace

struct RecordsRun::Impl {
    // The recorder refers to the store, so the store is declared first and destroyed last.
    std::unique_ptr<records::Store> store;
    std::unique_ptr<SessionRecorder> recorder;
    bool closed = false;
};

RecordsRun::RecordsRun(Made, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::string RecordsRun::open(const AppOptions& opts, std::unique_ptr<RecordsRun>& run) {
    run.reset();
    if (opts.records.empty()) return "";
    records::StoreOpened opened = open_store(opts, opts.records);
    if (!opened.store) return "records: " + opened.error;

    records::SessionInfo info = session_info(opts, bus_kind_for(opts).name, current_model_file());

    auto impl = std::make_unique<Impl>();
    impl->recorder = std::make_unique<SessionRecorder>(*opened.store, std::move(info), unit_of(opts));
    impl->store = std::move(opened.store);
    if (!journal::install_recorder(impl->recorder.get())) return "records: a recorder is already installed";
    run = std::make_unique<RecordsRun>(Made{}, std::move(impl));
    g_run = run.get();
    at_program_exit(close_at_exit);
    return "";
}

RecordsRun::~RecordsRun() {
    close();
    if (g_run == this) {
        g_run = nullptr;
        drop_exit_hook(close_at_exit);
    }
}

// The end of a run that does not come back to its caller (QUIT on the screens, a signal):
// what is still waiting to be sent, and a record of something done that was kept nowhere, are
// said once the terminal is back, and such a run does not end as if all was well.
void RecordsRun::close_at_exit() {
    if (g_run == nullptr || g_run->impl_->closed) return;
    g_run->close();
    if (const std::string line = g_run->offline_line(); !line.empty()) std::fprintf(stderr, "iicadj: %s\n", line.c_str());
    if (const std::string line = g_run->lost_line(); !line.empty()) {
        std::fprintf(stderr, "iicadj: %s\n", line.c_str());
        raise_exit_status(kFileNotWrittenStatus);
    }
}

records::Store& RecordsRun::store() { return *impl_->store; }

void RecordsRun::close() {
    if (impl_->closed) return;
    // Set before the work, so a second call from the destructor or the exit hook returns at once.
    impl_->closed = true;
    journal::reset_recorder();
    impl_->store->close();
}

std::string RecordsRun::offline_line() {
    const records::StoreState s = impl_->store->state();
    std::string line;
    if (s.remote && !s.online)
        line = "records offline (" + s.problem + "): " + std::to_string(s.waiting) +
               " waiting in the spool, sent when " + impl_->store->shown_target() + " answers";
    else if (s.remote && s.waiting > 0)
        line = "records: " + std::to_string(s.waiting) + " waiting in the spool (" + s.problem + ")";
    return line;
}

std::string RecordsRun::lost_line() {
    const std::string& problem = impl_->recorder->problem();
    if (problem.empty()) return "";
    return "records: a record of what was done could not be kept (" + problem + ")";
}

namespace {
// The production line's commands keep records of their own (required there: records.db when
// none are named) and write each unit as one event of its own; the journal stays out of them.
bool keeps_own_records(const AppOptions& opts) {
    const std::vector<std::string>& w = opts.command;
    // "records report" matches, while "records" alone or with another second word goes through the
    // journal.
    return !w.empty() && (w[0] == "unit" || w[0] == "line" || (w.size() > 1 && w[0] == "records" && w[1] == "report"));
}
}  // namespace

int run_recorded_command(const AppOptions& opts, CommandIo& io, const BusOpener& open_bus) {
    if (keeps_own_records(opts)) return run_command(opts, io, open_bus);
    std::unique_ptr<RecordsRun> run;
    if (std::string error = RecordsRun::open(opts, run); !error.empty()) {
        std::fprintf(io.err, "iicadj: %s\n", error.c_str());
        return kExitUsage;
    }
    io.records = run ? &run->store() : nullptr;
    const int status = run_command(opts, io, open_bus);
    io.records = nullptr;
    if (run) {
        run->close();
        if (const std::string line = run->offline_line(); !line.empty()) std::fprintf(io.err, "iicadj: %s\n", line.c_str());
        // What was done to the monitor without its record is never a success.
        if (const std::string line = run->lost_line(); !line.empty()) {
            std::fprintf(io.err, "iicadj: %s\n", line.c_str());
            if (status == kExitOk || status == kExitFailed) return kExitUsage;
        }
    }
    return status;
}
