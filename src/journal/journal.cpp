#include "journal/journal.h"

namespace journal {

namespace {
Recorder* g_recorder = nullptr;
std::string g_last_refusal;
}  // namespace

bool install_recorder(Recorder* recorder) {
    // Installing the same recorder again succeeds, and so does nullptr.
    if (recorder != nullptr && g_recorder != nullptr && g_recorder != recorder) return false;
    g_recorder = recorder;
    return true;
}

void reset_recorder() {
    g_recorder = nullptr;
    g_last_refusal.clear();
}
bool recording() { return g_recorder != nullptr; }

void record_adjustment(const Adjustment& record) {
    if (g_recorder != nullptr) g_recorder->adjustment(record);
}
void record_service(const ServiceCommand& record) {
    if (g_recorder != nullptr) g_recorder->service(record);
}
WriteTicket begin_write(const WriteIntent& intent) {
    if (g_recorder == nullptr) return {};
    WriteTicket ticket = g_recorder->begin_write(intent);
    if (ticket.refused) g_last_refusal = ticket.why;
    return ticket;
}
const std::string& last_refusal() { return g_last_refusal; }
std::string refused_line(const WriteTicket& ticket) {
    std::string line = kRecordsRefusedLine;
    if (!ticket.why.empty()) line += " (" + ticket.why + ")";
    return line;
}
void end_write(const WriteTicket& ticket, const WriteResult& result) {
    if (g_recorder != nullptr && !ticket.id.empty()) g_recorder->end_write(ticket, result);
}
void record_backup(const Backup& record) {
    if (g_recorder != nullptr) g_recorder->backup(record);
}
void record_vcp_set(const VcpSet& record) {
    if (g_recorder != nullptr) g_recorder->vcp_set(record);
}
void record_model_save(const ModelSave& record) {
    if (g_recorder != nullptr) g_recorder->model_save(record);
}
void record_model_select(const ModelSelect& record) {
    if (g_recorder != nullptr) g_recorder->model_select(record);
}
void set_unit(std::optional<std::string> unit) {
    if (g_recorder != nullptr) g_recorder->set_unit(std::move(unit));
}
void record_note(const std::string& text) {
    if (g_recorder != nullptr) g_recorder->note(text);
}
RecordsState records_state() { return g_recorder != nullptr ? g_recorder->state() : RecordsState{}; }

}  // namespace journal
