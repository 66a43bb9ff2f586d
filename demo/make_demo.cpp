// make_demo: turns the readable demo model source into model files and a work file.
//   make_demo <output directory> <source.models>...
// Every model becomes <name>.SFD, the 1253-byte image of the model record; MNT.WRK names the
// model given by "current". See demo/models.models for the source format.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "model/sfd.h"

namespace {

// Each model has to give all of these items, by its own lines or through the defaults;
// build_record stops at the first gap.
constexpr int kScreenItems = 27;  // items the adjustment screens use, 0 to 26
constexpr int kNameMax = 13;      // text of an EDID descriptor
constexpr int kEdidYearBase = 1990;
constexpr std::array<std::uint8_t, 8> kEdidHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// One adjustment item. The given flag tells an item that was read from one that is merely zero, so
// build_record can refuse the gap. After parse has checked an item line, code, limit and saved
// each fit in a byte and saved does not exceed limit.
struct Item {
    int code = 0, limit = 0, saved = 0;
    bool given = false;
};

// One display mode, with given used as in Item. A "working" line changes only work, so it does not
// count as defining the mode.
struct Mode {
    float h_khz = 0, v_hz = 0;
    bool h_positive = false, v_positive = false, work = false;
    bool given = false;
};

// The detailed timing in pixels and lines, with the pixel clock in MHz. build_edid packs it into
// bit fields of limited width: 12 bits for active and blank, 10 for h_front and h_sync, 6 for
// v_front and v_sync.
struct Timing {
    double mhz = 0;
    int h_active = 0, h_blank = 0, v_active = 0, v_blank = 0, h_front = 0, h_sync = 0, v_front = 0, v_sync = 0;
};

// Identity and limits that build_edid encodes. Sizes are in centimetres, v_min and v_max in Hz,
// h_min and h_max in kHz. Fields the source leaves out keep these values. Without a timing the
// first descriptor of the block stays all zero.
struct Edid {
    std::string vendor = "ICJ";
    int product = 0, week = 1, year = 1999, h_cm = 0, v_cm = 0;
    std::uint32_t serial = 0;
    std::optional<Timing> timing;
    int v_min = 50, v_max = 120, h_min = 30, h_max = 70, max_mhz = 100;
    std::string name, serial_text;
};

// Everything read for one model. It is copied whole when a "model" line starts from the defaults,
// so later lines change only that copy.
struct Model {
    std::string name;
    std::array<Item, kScreenItems> items{};
    std::array<Mode, kModeCount> modes{};
    Edid edid;
};

// Ends the program with status 1. Being noreturn, it lets number() end in a catch branch without
// returning a value.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    std::cerr << "make_demo: " << where << ": " << what << "\n";
    std::exit(1);
}

// Takes the next word as an integer. Base 0 makes the prefix decide: "0x10" is 16, "010" is 8 and
// "10" is 10.
long number(std::istringstream& in, const std::string& where) {
    std::string t;
    if (!(in >> t)) fail(where, "a number is missing");
    try {
        std::size_t used = 0;
        const long v = std::stol(t, &used, 0);
        // stol stops at the first character it cannot use, so "12ab" would pass as 12 without this
        // test. The exception thrown here lands in the same handler as stol's own, including the
        // one for a value out of range.
        if (used != t.size()) throw std::invalid_argument(t);
        return v;
    } catch (const std::exception&) {
        fail(where, "not a number: " + t);
    }
}

double real(std::istringstream& in, const std::string& where) {
    double v = 0;
    if (!(in >> v)) fail(where, "a number is missing");
    return v;
}

// Takes what is left of the line with the blanks around it cut off, so a text may hold spaces
// inside. The carriage return in the set drops the line end of a CRLF file after the text.
std::string rest_of(std::istringstream& in) {
    std::string s;
    std::getline(in, s);
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Handles the part of an "edid" line after that word. Only the fields named on the line change;
// the others keep what the defaults or earlier lines gave them.
void parse_edid(std::istringstream& in, Edid& e, const std::string& where) {
    std::string what;
    in >> what;
    if (what == "vendor") {
        in >> e.vendor;
        // The vendor may be followed by key and number pairs in any order, or by none.
        for (std::string k; in >> k;) {
            if (k == "product") e.product = static_cast<int>(number(in, where));
            else if (k == "serial") e.serial = static_cast<std::uint32_t>(number(in, where));
            else if (k == "week") e.week = static_cast<int>(number(in, where));
            else if (k == "year") e.year = static_cast<int>(number(in, where));
            else fail(where, "unknown edid field " + k);
        }
        // build_edid indexes exactly three letters and packs each into 5 bits, which holds only
        // for A to Z (1 to 26).
        if (e.vendor.size() != 3) fail(where, "the vendor is three letters");
        for (char c : e.vendor)
            if (c < 'A' || c > 'Z') fail(where, "the vendor is three capital letters");
    } else if (what == "size") {
        e.h_cm = static_cast<int>(number(in, where));
        e.v_cm = static_cast<int>(number(in, where));
    } else if (what == "timing") {
        Timing t;
        t.mhz = real(in, where);
        // The order of the pointers is the order of the numbers on the source line: horizontal
        // pair, vertical pair, then front porch and sync for each direction.
        int* fields[] = {&t.h_active, &t.h_blank, &t.v_active, &t.v_blank, &t.h_front, &t.h_sync, &t.v_front, &t.v_sync};
        for (int* f : fields) *f = static_cast<int>(number(in, where));
        e.timing = t;
    } else if (what == "range") {
        // Vertical limits come before horizontal ones on the line, as in the EDID descriptor.
        int* fields[] = {&e.v_min, &e.v_max, &e.h_min, &e.h_max, &e.max_mhz};
        for (int* f : fields) *f = static_cast<int>(number(in, where));
    } else if (what == "name" || what == "serialtext") {
        std::string text = rest_of(in);
        // put_text_descriptor copies the whole text without a bound of its own; this limit keeps
        // it inside its 18-byte descriptor.
        if (static_cast<int>(text.size()) > kNameMax) fail(where, "at most 13 characters");
        (what == "name" ? e.name : e.serial_text) = text;
    } else {
        fail(where, "unknown edid line " + what);
    }
}

// Gathers the models of all source files. The current name is only looked up in main once
// everything is read, so it may come before the model it names.
struct Source {
    std::vector<Model> models;
    std::string current;
};

// Reads one file line by line into a target. That is the defaults until the first "model" line and
// from then on the newest model, so shared settings must stand above the first model.
void parse(const std::string& path, Source& src, Model& defaults) {
    std::ifstream file(path);
    if (!file) fail(path, "cannot be read");
    Model* target = &defaults;
    std::string line;
    for (int n = 1; std::getline(file, line); ++n) {
        const std::string where = path + ":" + std::to_string(n);
        // A comment is cut before the words are split, so a '#' cannot be part of a name or text
        // either.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        if (word == "model") {
            Model m = defaults;
            in >> m.name;
            if (m.name.empty()) fail(where, "a model needs a name");
            src.models.push_back(m);
            // push_back may move the models in memory, so the pointer is taken anew after each
            // one.
            target = &src.models.back();
        } else if (word == "current") {
            in >> src.current;
        } else if (word == "item") {
            const long i = number(in, where);
            if (i < 0 || i >= kScreenItems) fail(where, "items are 0 to 26");
            std::string title;
            in >> title;
            // The title read just before is one word for the human reader and is dropped; a title
            // with a space would put its second word where the code is expected.
            Item& it = target->items[static_cast<std::size_t>(i)];
            it.code = static_cast<int>(number(in, where));
            it.limit = static_cast<int>(number(in, where));
            it.saved = static_cast<int>(number(in, where));
            it.given = true;
            if (it.code < 0 || it.code > 0xFF) fail(where, "a VCP code is one byte");
            if (it.limit < 1 || it.limit > 0xFF) fail(where, "a maximum is 1 to 255");
            if (it.saved < 0 || it.saved > it.limit) fail(where, "the stored value lies above the maximum");
        } else if (word == "mode") {
            const long m = number(in, where);
            if (m < 1 || m > kModeCount) fail(where, "modes are 1 to 30");
            // Modes count from 1 in the source and from 0 in the array.
            Mode& md = target->modes[static_cast<std::size_t>(m - 1)];
            md.h_khz = static_cast<float>(real(in, where));
            md.v_hz = static_cast<float>(real(in, where));
            std::string pol, work;
            in >> pol >> work;
            if (pol.size() != 2 || (work != "work" && work != "off")) fail(where, "mode <n> <kHz> <Hz> <+-> <work|off>");
            // Horizontal sign first, then vertical: "+-" is positive horizontal, negative
            // vertical. A character other than '+' counts as negative.
            md.h_positive = pol[0] == '+';
            md.v_positive = pol[1] == '+';
            md.work = work == "work";
            md.given = true;
        } else if (word == "working") {
            // The list replaces the work flags instead of adding to them, so a bare "working" line
            // turns all modes off. A "mode" line further down sets its own flag again.
            for (Mode& md : target->modes) md.work = false;
            // Skipping blanks before the end test keeps trailing spaces from making number()
            // report a missing number.
            while (in >> std::ws && !in.eof()) {
                const long m = number(in, where);
                if (m < 1 || m > kModeCount) fail(where, "modes are 1 to 30");
                target->modes[static_cast<std::size_t>(m - 1)].work = true;
            }
        } else if (word == "edid") {
            parse_edid(in, target->edid, where);
        } else {
            fail(where, "unknown line " + word);
        }
    }
}

// Fills an 18-byte descriptor in a block that is already zero; bytes 0 to 2 and 4 must stay zero
// to mark it as text and not a timing. Text shorter than 13 characters ends in a line feed and is
// padded with spaces: "DEMO" fills d[5] to d[8], 0x0A goes to d[9] and spaces to d[10] to d[17]. A
// text of 13 has no line feed.
void put_text_descriptor(std::uint8_t* d, std::uint8_t tag, const std::string& text) {
    d[3] = tag;
    std::size_t i = 0;
    for (; i < text.size(); ++i) d[5 + i] = static_cast<std::uint8_t>(text[i]);
    if (i < static_cast<std::size_t>(kNameMax)) d[5 + i++] = 0x0A;
    for (; i < static_cast<std::size_t>(kNameMax); ++i) d[5 + i] = 0x20;
}

// The VESA timings an EDID can advertise in its established and standard timing fields,
// with what they ask of the monitor.
struct VesaTiming {
    double h_khz, v_hz, mhz;
};
struct EstablishedTiming {
    int byte, bit;  // byte 35 + byte of the block, bit within it
    VesaTiming timing;
};
constexpr std::array<EstablishedTiming, 12> kEstablishedTimings = {{
    {0, 7, {31.469, 70.087, 28.322}},   // 720x400@70
    {0, 5, {31.469, 59.940, 25.175}},   // 640x480@60
    {0, 3, {37.861, 72.809, 31.500}},   // 640x480@72
    {0, 2, {37.500, 75.000, 31.500}},   // 640x480@75
    {0, 1, {35.156, 56.250, 36.000}},   // 800x600@56
    {0, 0, {37.879, 60.317, 40.000}},   // 800x600@60
    {1, 7, {48.077, 72.188, 50.000}},   // 800x600@72
    {1, 6, {46.875, 75.000, 49.500}},   // 800x600@75
    {1, 3, {48.363, 60.004, 65.000}},   // 1024x768@60
    {1, 2, {56.476, 70.069, 75.000}},   // 1024x768@70
    {1, 1, {60.023, 75.029, 78.750}},   // 1024x768@75
    {1, 0, {79.976, 75.025, 135.000}},  // 1280x1024@75
}};
// The two code bytes go into the block as they are; the timing serves only to test them against
// the monitor's limits.
struct StandardTiming {
    std::array<std::uint8_t, 2> code;
    VesaTiming timing;
};
constexpr std::array<StandardTiming, 4> kStandardTimings = {{
    {{0x61, 0x59}, {68.677, 84.997, 94.500}},   // 1024x768@85
    {{0x45, 0x59}, {53.674, 85.061, 56.250}},   // 800x600@85
    {{0x31, 0x59}, {43.269, 85.008, 36.000}},   // 640x480@85
    {{0x81, 0x80}, {63.981, 60.020, 108.000}},  // 1280x1024@60
}};

// Builds the base block from a zeroed array, so bytes not written here are 0. The checksum has to
// come last, as it covers all the bytes before it.
std::array<std::uint8_t, kEdidSize> build_edid(const Edid& e) {
    std::array<std::uint8_t, kEdidSize> b{};
    std::copy(kEdidHeader.begin(), kEdidHeader.end(), b.begin());
    // Three 5-bit letters, A being 1, stored high byte first, unlike the product and serial
    // numbers below. "ICJ" is 9, 3, 10, which gives 0x246A: 0x24 in b[8], 0x6A in b[9].
    const unsigned id = (static_cast<unsigned>(e.vendor[0] - '@') << 10) |
                        (static_cast<unsigned>(e.vendor[1] - '@') << 5) | static_cast<unsigned>(e.vendor[2] - '@');
    b[8] = static_cast<std::uint8_t>(id >> 8);
    b[9] = static_cast<std::uint8_t>(id);
    b[10] = static_cast<std::uint8_t>(e.product);
    b[11] = static_cast<std::uint8_t>(e.product >> 8);
    for (int i = 0; i < 4; ++i) b[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(e.serial >> (8 * i));
    b[16] = static_cast<std::uint8_t>(e.week);
    // The year is stored as an offset: 1999 becomes 9.
    b[17] = static_cast<std::uint8_t>(e.year - kEdidYearBase);
    b[18] = 1;     // EDID version 1.3
    b[19] = 3;
    b[20] = 0x0E;  // analog, 0.700 V, separate and composite sync, sync on green
    b[21] = static_cast<std::uint8_t>(e.h_cm);
    b[22] = static_cast<std::uint8_t>(e.v_cm);
    b[23] = 120;   // gamma 2.20
    b[24] = 0xEB;  // standby, suspend, off; RGB colour; preferred timing first; GTF
    // Chromaticity of a usual P22 phosphor tube, white 9300 K.
    const double xy[8] = {0.625, 0.340, 0.285, 0.605, 0.150, 0.065, 0.283, 0.298};
    unsigned v[8];
    // Each coordinate becomes a rounded 10-bit fraction of 1024. The low two bits are gathered in
    // b[25] and b[26], the upper eight get a byte each: 0.065 becomes 67, so 3 goes into b[26] and
    // 16 into b[32].
    for (int i = 0; i < 8; ++i) v[i] = static_cast<unsigned>(xy[i] * 1024 + 0.5);
    b[25] = static_cast<std::uint8_t>(((v[0] & 3) << 6) | ((v[1] & 3) << 4) | ((v[2] & 3) << 2) | (v[3] & 3));
    b[26] = static_cast<std::uint8_t>(((v[4] & 3) << 6) | ((v[5] & 3) << 4) | ((v[6] & 3) << 2) | (v[7] & 3));
    for (int i = 0; i < 8; ++i) b[27 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v[i] >> 2);
    // Advertise only the timings the monitor's range limits allow.
    auto fits = [&e](const VesaTiming& t) {
        // Limits are inclusive, and all three must hold. With the default ranges 1280x1024@60 is
        // left out, as its 108 MHz exceed 100, while 1024x768@85 at 68.677 kHz and 94.5 MHz stays.
        return t.h_khz >= e.h_min && t.h_khz <= e.h_max && t.v_hz >= e.v_min && t.v_hz <= e.v_max &&
               t.mhz <= e.max_mhz;
    };
    for (const EstablishedTiming& t : kEstablishedTimings)
        if (fits(t.timing)) b[35 + static_cast<std::size_t>(t.byte)] |= static_cast<std::uint8_t>(1u << t.bit);
    // Accepted timings are packed from the first slot without gaps; slot moves on only when one
    // fits.
    std::size_t slot = 0;
    for (const StandardTiming& t : kStandardTimings) {
        if (!fits(t.timing)) continue;
        b[38 + 2 * slot] = t.code[0];
        b[39 + 2 * slot] = t.code[1];
        ++slot;
    }
    for (; slot < 8; ++slot) b[38 + 2 * slot] = b[39 + 2 * slot] = 0x01;  // unused
    // Four 18-byte descriptors follow, at 54, 72, 90 and 108.
    std::uint8_t* d = b.data() + 54;
    if (e.timing) {
        const Timing& t = *e.timing;
        // Adding 0.5 rounds, since the cast alone would cut. 65 MHz gives 6500, or 0x1964, stored
        // low byte first.
        const int clock = static_cast<int>(t.mhz * 100 + 0.5);  // units of 10 kHz
        const int h_mm = e.h_cm * 10, v_mm = e.v_cm * 10;
        d[0] = static_cast<std::uint8_t>(clock);
        d[1] = static_cast<std::uint8_t>(clock >> 8);
        d[2] = static_cast<std::uint8_t>(t.h_active);
        d[3] = static_cast<std::uint8_t>(t.h_blank);
        // The upper four bits of both values share a byte. Active 1024 (0x400) and blank 320
        // (0x140) give d[2] = 0x00, d[3] = 0x40 and d[4] = 0x41.
        d[4] = static_cast<std::uint8_t>(((t.h_active >> 8) << 4) | (t.h_blank >> 8));
        d[5] = static_cast<std::uint8_t>(t.v_active);
        d[6] = static_cast<std::uint8_t>(t.v_blank);
        d[7] = static_cast<std::uint8_t>(((t.v_active >> 8) << 4) | (t.v_blank >> 8));
        d[8] = static_cast<std::uint8_t>(t.h_front);
        d[9] = static_cast<std::uint8_t>(t.h_sync);
        d[10] = static_cast<std::uint8_t>(((t.v_front & 0x0F) << 4) | (t.v_sync & 0x0F));
        // Collects the high bits of the four porch and sync values, two each. The horizontal ones
        // have their low 8 bits in d[8] and d[9], the vertical ones their low 4 in d[10], hence
        // the different shifts.
        d[11] = static_cast<std::uint8_t>(((t.h_front >> 8) << 6) | ((t.h_sync >> 8) << 4) | ((t.v_front >> 4) << 2) |
                                          (t.v_sync >> 4));
        d[12] = static_cast<std::uint8_t>(h_mm);
        d[13] = static_cast<std::uint8_t>(v_mm);
        d[14] = static_cast<std::uint8_t>(((h_mm >> 8) << 4) | (v_mm >> 8));
        d[17] = 0x1E;  // non-interlaced, separate sync, both polarities positive
    }
    d = b.data() + 72;  // range limits
    d[3] = 0xFD;
    d[5] = static_cast<std::uint8_t>(e.v_min);
    d[6] = static_cast<std::uint8_t>(e.v_max);
    d[7] = static_cast<std::uint8_t>(e.h_min);
    d[8] = static_cast<std::uint8_t>(e.h_max);
    // The field counts in steps of 10 MHz and is rounded up so that the limit is not understated:
    // 100 gives 10, 108 gives 11.
    d[9] = static_cast<std::uint8_t>((e.max_mhz + 9) / 10);
    d[10] = 0x00;  // no secondary timing formula
    d[11] = 0x0A;
    for (int i = 12; i < 18; ++i) d[i] = 0x20;
    put_text_descriptor(b.data() + 90, 0xFC, e.name);
    put_text_descriptor(b.data() + 108, 0xFF, e.serial_text);
    b[126] = 0;  // no extension blocks
    unsigned sum = 0;
    for (int i = 0; i < kEdidSize - 1; ++i) sum += b[static_cast<std::size_t>(i)];
    // Makes the bytes of the block add up to 0 modulo 256. A remainder of 10 gives 246; the outer
    // modulo turns the 256 of a zero remainder into 0.
    b[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    return b;
}

// Turns a parsed model into the record, which main writes out byte for byte. Items and modes that
// were never given stop the program here, since only now are the defaults and the model's own
// lines merged.
SFD build_record(const Model& m) {
    SFD r{};
    for (int n = 0; n < kScreenItems; ++n) {
        const Item& it = m.items[static_cast<std::size_t>(n)];
        if (!it.given) fail(m.name, "item " + std::to_string(n) + " has no VCP code and maximum");
        r.ADJ_Data[0][static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(it.code);
        // High byte of the maximum; it is 0 here, as parse accepts no maximum above 255.
        r.ADJ_Data[1][static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(it.limit >> 8);
        r.ADJ_Data[2][static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(it.limit);
        r.SaveADJData[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(it.saved);
    }
    for (std::size_t i = 0; i < 6; ++i) r.Cal_Mnt[0][i] = m.items[i].saved;  // the geometry of mode 1
    for (int i = 0; i < kModeCount; ++i) {
        const Mode& md = m.modes[static_cast<std::size_t>(i)];
        if (!md.given) fail(m.name, "mode " + std::to_string(i + 1) + " is missing");
        Mode_Save& s = r.MData[static_cast<std::size_t>(i)];
        s.Address = {static_cast<std::uint8_t>(i + 1), 0};
        s.Frequency[0] = md.h_khz;
        s.Frequency[1] = md.v_hz;
        // Bit 0 is horizontal and bit 1 vertical, set for positive: "+-" gives 1, "++" gives 3.
        s.Polarity = static_cast<std::uint8_t>((md.h_positive ? 1 : 0) | (md.v_positive ? 2 : 0));
        s.Fac_Usr = 0;  // factory mode
        s.Work = md.work ? 1 : 0;
    }
    const auto edid = build_edid(m.edid);
    std::copy(edid.begin(), edid.end(), r.DDC_Data.DATA.begin());
    return r;
}

// Replaces the file if it exists.
void write_file(const std::filesystem::path& p, const void* data, std::size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing before the test flushes the buffer, so a full disk shows up in the same check as a
    // failed open or write.
    out.close();
    if (!out) fail(p.string(), "cannot be written");
}

}  // namespace

// Returns 2 for wrong usage; errors in the source or in writing end with 1 through fail().
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: make_demo <output directory> <source.models>...\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    Source src;
    for (int i = 2; i < argc; ++i) {
        // Defaults are fresh for each file, so those of one source do not reach the models of the
        // next, while the models and the current name collect in src.
        Model defaults;
        parse(argv[i], src, defaults);
    }
    if (src.models.empty()) fail("source", "no model");
    std::string work;
    for (const Model& m : src.models) {
        const SFD r = build_record(m);
        // The file is the record's memory as it stands, so its layout and byte order are those of
        // SFD in this build. Of two models with the same name, the later one overwrites the file.
        write_file(out / (m.name + ".SFD"), &r, sizeof r);
        if (m.name == src.current) work = m.name + ".DAT";
    }
    // This is known only after the loop, so the .SFD files are already written when it fails; only
    // MNT.WRK is not.
    if (work.empty()) fail("source", "\"current\" names no model of the source");
    // The work file holds just the name, with no line end or terminating zero.
    write_file(out / "MNT.WRK", work.data(), work.size());
    return 0;
}
