#pragma once
// The journal's recorder over the records store: each call becomes one event, with the
// unit and the current model file, its details as JSON. A write that can leave the monitor
// half-done is written as an intent first and closed with its outcome.
#include <optional>
#include <string>

#include "journal/journal.h"
#include "records/store.h"

class StoreRecorder final : public journal::Recorder {
public:
    // model_file: the current model file at the start, if there is one.
    StoreRecorder(records::Store& store, std::optional<std::string> unit, std::optional<std::string> model_file);

    void adjustment(const journal::Adjustment& record) override;
    void service(const journal::ServiceCommand& record) override;
    journal::WriteTicket begin_write(const journal::WriteIntent& intent) override;
    void end_write(const journal::WriteTicket& ticket, const journal::WriteResult& result) override;
    void backup(const journal::Backup& record) override;
    void vcp_set(const journal::VcpSet& record) override;
    void model_save(const journal::ModelSave& record) override;
    void model_select(const journal::ModelSelect& record) override;
    void set_unit(std::optional<std::string> unit) override;
    void note(const std::string& text) override;
    journal::RecordsState state() override;

    // The first record of something done that could be kept nowhere, for the run to say once
    // ("" while none). An intent that cannot be stored is not one: its write never starts.
    const std::string& problem() const { return problem_; }

private:
    records::NewEvent event(const char* action, nlohmann::json details) const;
    void append(const records::NewEvent& event, records::Result result);

    records::Store& store_;
    std::optional<std::string> unit_;
    std::optional<std::string> model_file_;
    std::string problem_;
};
