#pragma once
// The journal: what the screens and the commands tell the records about each thing they do to
// a monitor. Plain records only; the wiring installs the recorder that writes them down, and
// with none installed nothing is recorded and every call costs one test of a pointer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace journal {

// What the monitor made of an action.
enum class Outcome {
    Ok,
    Refused,  // the monitor did not acknowledge it
    Failed,   // a verify or check failed
};

// One item of an adjustment screen: its value when the screen opened and the last value sent.
struct AdjustItem {
    int item = 0;
    std::string title;
    int entry = 0;
    std::optional<int> last_sent;  // nothing: no value of it was sent
};

// An adjustment screen left with Enter (saved) or Esc (left); the monitor had the live values
// either way.
struct Adjustment {
    std::string screen;
    std::vector<AdjustItem> items;
    bool saved = false;
};

// A one-shot service command that changes nothing that can be left half-done.
struct ServiceCommand {
    std::string command;           // "preset start", "degauss", ...
    Outcome outcome = Outcome::Ok;
    std::optional<int> value;      // the value sent, where the command takes one
};

// A write that can leave the monitor half-done: its intent is recorded before the first frame.
enum class WriteKind { EdidWrite, EepromRestore, EepromClear, EepromInit };

struct WriteIntent {
    WriteKind kind = WriteKind::EdidWrite;
    std::string source;                 // the file or screen it came from ("" when none)
    std::string model_file;             // the model file the bytes come from; "": the current one
    std::vector<std::uint8_t> bytes;    // what is written: the EDID, or the restored image
    std::vector<int> blocks;            // the EEPROM blocks it touches
};

struct WriteResult {
    Outcome outcome = Outcome::Ok;
    int differing = 0;       // bytes that read back different
    int refused_bytes = 0;   // bytes of the frames the monitor did not acknowledge
};

// An EEPROM image read out and kept.
struct Backup {
    std::string file;
    std::vector<std::uint8_t> image;
    Outcome outcome = Outcome::Ok;
};

struct VcpSet {
    int code = 0;
    int value = 0;
    Outcome outcome = Outcome::Ok;
};

// A model file saved: its bytes before (empty when it was new) and after.
struct ModelSave {
    std::string file;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
    bool saved = true;
};

struct ModelSelect {
    std::string file;
    std::string work_name;
};

// Whether the records reach their database; offline, how many items wait to be sent; and
// the first record of something done that could be kept nowhere ("" while none was lost).
struct RecordsState {
    bool offline = false;
    std::int64_t waiting = 0;
    std::string lost;
};

// What a write that its intent could not be recorded for says, and does: nothing.
inline constexpr const char* kRecordsRefusedLine = "records cannot be written: nothing sent to the monitor";

// An intent written, to be closed with its result; an empty id when nothing was recorded.
// refused: the intent could be stored nowhere, so the write must not start (why says why).
struct WriteTicket {
    std::string id;
    bool refused = false;
    std::string why;
};

class Recorder {
public:
    virtual ~Recorder() = default;
    virtual void adjustment(const Adjustment& record) = 0;
    virtual void service(const ServiceCommand& record) = 0;
    virtual WriteTicket begin_write(const WriteIntent& intent) = 0;
    virtual void end_write(const WriteTicket& ticket, const WriteResult& result) = 0;
    virtual void backup(const Backup& record) = 0;
    virtual void vcp_set(const VcpSet& record) = 0;
    virtual void model_save(const ModelSave& record) = 0;
    virtual void model_select(const ModelSelect& record) = 0;
    // The unit the next events are done to (a scanned code); nothing: none named.
    virtual void set_unit(std::optional<std::string> unit) = 0;
    virtual RecordsState state() = 0;
    // A line the program could not say on stderr (it was gone): what a run cut short by a
    // signal left the monitor holding.
    virtual void note(const std::string& text) { (void)text; }
};

// Installs the recorder every call below goes to. Installing over another one is refused
// (false): the wiring installs one per run. nullptr, or reset_recorder(), takes it away.
[[nodiscard]] bool install_recorder(Recorder* recorder);
void reset_recorder();
bool recording();

void record_adjustment(const Adjustment& record);
void record_service(const ServiceCommand& record);
WriteTicket begin_write(const WriteIntent& intent);
// Why the last refused intent could not be recorded ("" when none was refused).
const std::string& last_refusal();
// The line a refused write says: kRecordsRefusedLine and the reason.
std::string refused_line(const WriteTicket& ticket);
void end_write(const WriteTicket& ticket, const WriteResult& result);
void record_backup(const Backup& record);
void record_vcp_set(const VcpSet& record);
void record_model_save(const ModelSave& record);
void record_model_select(const ModelSelect& record);
void set_unit(std::optional<std::string> unit);
RecordsState records_state();
void record_note(const std::string& text);

}  // namespace journal
