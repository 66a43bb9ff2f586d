#include "platform/term/keydecode.h"

#include <array>
#include <charconv>
#include <optional>
#include <set>
#include <string_view>

#include "platform/pc/cp437.h"

namespace {

constexpr std::uint8_t kEscByte = 0x1B;
constexpr std::uint8_t kDelByte = 0x7F;

// US layout: each row of keys, unshifted and shifted, with the scan code of its first key.
struct KeyRow {
    std::string_view plain;
    std::string_view shifted;
    std::uint8_t first_scan;
};
constexpr std::array<KeyRow, 4> kRows = {{
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
}};

constexpr KeyCode make_key(std::uint8_t scan, std::uint8_t ch) {
    return static_cast<KeyCode>((scan << 8) | ch);
}
constexpr KeyCode extended(std::uint8_t scan) { return make_key(scan, 0); }

std::uint8_t scan_of_printable(std::uint8_t ch) {
    for (const KeyRow& row : kRows) {
        for (std::size_t i = 0; i < row.plain.size(); ++i) {
            if (static_cast<std::uint8_t>(row.plain[i]) == ch || static_cast<std::uint8_t>(row.shifted[i]) == ch)
                return static_cast<std::uint8_t>(row.first_scan + i);
        }
    }
    return 0;
}

// Control characters that are not Ctrl+letter.
constexpr std::uint8_t kScanCtrlAt = 0x03;         // Ctrl+2 gives character 0
constexpr std::uint8_t kScanBackslash = 0x2B;      // Ctrl+\ .
constexpr std::uint8_t kScanRightBracket = 0x1B;   // Ctrl+]
constexpr std::uint8_t kScanSix = 0x07;            // Ctrl+^
constexpr std::uint8_t kScanMinus = 0x0C;          // Ctrl+_

// Modifier bits of xterm's parameter (the parameter is 1 + the bits).
constexpr int kModShift = 1;
constexpr int kModAlt = 2;
constexpr int kModCtrl = 4;

// An editing or cursor key with its plain, Ctrl and Alt scan codes (Shift gives the plain one).
struct NavKey {
    std::uint8_t plain, ctrl, alt;
};
constexpr NavKey kUpKey{0x48, 0x8D, 0x98};
constexpr NavKey kDownKey{0x50, 0x91, 0xA0};
constexpr NavKey kRightKey{0x4D, 0x74, 0x9D};
constexpr NavKey kLeftKey{0x4B, 0x73, 0x9B};
constexpr NavKey kHomeKey{0x47, 0x77, 0x97};
constexpr NavKey kEndKey{0x4F, 0x75, 0x9F};
constexpr NavKey kPgUpKey{0x49, 0x84, 0x99};
constexpr NavKey kPgDnKey{0x51, 0x76, 0xA1};
constexpr NavKey kInsKey{0x52, 0x92, 0xA2};
constexpr NavKey kDelKey{0x53, 0x93, 0xA3};
constexpr NavKey kCenterKey{0x4C, 0x8F, 0x4C};  // keypad 5 with NumLock off

KeyCode nav_key(const NavKey& k, int mods) {
    if (mods & kModCtrl) return extended(k.ctrl);
    if (mods & kModAlt) return extended(k.alt);
    return extended(k.plain);
}

// Function keys F1..F12: plain, Shift, Ctrl and Alt scan codes.
constexpr std::uint8_t kF1Scan = 0x3B, kShiftF1Scan = 0x54, kCtrlF1Scan = 0x5E, kAltF1Scan = 0x68;
constexpr std::uint8_t kF11Scan = 0x85, kShiftF11Scan = 0x87, kCtrlF11Scan = 0x89, kAltF11Scan = 0x8B;
constexpr int kLowFKeys = 10;
constexpr int kFKeys = 12;

KeyCode fkey(int n, int mods) {  // n 1..12
    bool high = n > kLowFKeys;
    int idx = high ? n - kLowFKeys - 1 : n - 1;
    std::uint8_t base;
    if (mods & kModShift) base = high ? kShiftF11Scan : kShiftF1Scan;
    else if (mods & kModCtrl) base = high ? kCtrlF11Scan : kCtrlF1Scan;
    else if (mods & kModAlt) base = high ? kAltF11Scan : kAltF1Scan;
    else base = high ? kF11Scan : kF1Scan;
    return extended(static_cast<std::uint8_t>(base + idx));
}

constexpr KeyCode kShiftTab = 0x0F00;

// Alt with a key of the main block is one extended key on the PC: the key's scan code with
// character 0, and for the digit row (1 to 0, '-', '=') scan codes 0x78 to 0x83. Shift makes
// no difference under Alt. Alt+Space stays Space; Ctrl+Alt+letter gives no key at all.
constexpr std::uint8_t kScanDigitRowFirst = 0x02, kScanDigitRowLast = 0x0D;
constexpr std::uint8_t kAltDigitRowOffset = 0x76;  // Alt+1 0x78 ... Alt+= 0x83
constexpr std::uint8_t kAltEnterScan = 0x1C, kAltBackspaceScan = 0x0E, kAltTabScan = 0xA5;
constexpr std::uint8_t kScanLeftBracket = 0x1A, kScanLetterO = 0x18;

std::optional<KeyCode> alt_key(std::uint8_t byte) {
    switch (byte) {
        case '\r': case '\n': return extended(kAltEnterScan);
        case 0x08: case kDelByte: return extended(kAltBackspaceScan);
        case '\t': return extended(kAltTabScan);
        case ' ': return keys::kSpace;
        default: break;
    }
    if (byte <= ' ' || byte >= kDelByte) return std::nullopt;
    const std::uint8_t scan = scan_of_printable(byte);
    if (scan >= kScanDigitRowFirst && scan <= kScanDigitRowLast)
        return extended(static_cast<std::uint8_t>(scan + kAltDigitRowOffset));
    return extended(scan);
}

// The meta-bit form of Alt: the ASCII byte with bit 7 set, which is no UTF-8.
constexpr std::uint8_t kMetaBit = 0x80;
void push_meta(std::uint8_t byte, std::vector<KeyCode>& out) {
    if (auto k = alt_key(static_cast<std::uint8_t>(byte & ~kMetaBit))) out.push_back(*k);
}

// Keypad keys in application mode (ESC O <final>) as the characters they carry.
constexpr std::string_view kKeypadFinals = "jklmnopqrstuvwxy";
constexpr std::string_view kKeypadChars = "*+,-./0123456789";

// Parses "a;b" parameter strings: the first number (default def) and the modifier bits.
struct Params {
    int first = 1;
    int mods = 0;
    bool ok = true;
};

Params parse_params(std::string_view s, int def) {
    Params p;
    p.first = def;
    if (s.empty()) return p;
    auto semi = s.find(';');
    std::string_view a = s.substr(0, semi);
    auto number = [&](std::string_view t, int& v) {
        if (t.empty()) return true;
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        return r.ec == std::errc{} && r.ptr == t.data() + t.size();
    };
    if (!number(a, p.first)) p.ok = false;
    if (semi != std::string_view::npos) {
        int m = 1;
        std::string_view b = s.substr(semi + 1);
        if (b.find(';') != std::string_view::npos || !number(b, m) || m < 1 || m > 16) p.ok = false;
        p.mods = m - 1;
    }
    return p;
}

// Function key number of the "n~" forms, with the Shift they carry on the Linux console.
// The console (and rxvt) sends Shift+F1 and Shift+F2 as F11 and F12, and Shift+F3 to
// Shift+F10 as F13 to F20 (25~ to 34~): so 29~ is Shift+F6.
struct TildeKey {
    int code;
    int fkey;    // 0: not a function key
    bool shift;
};
constexpr std::array<TildeKey, 20> kTildeFKeys = {{
    {11, 1, false}, {12, 2, false}, {13, 3, false}, {14, 4, false}, {15, 5, false},
    {17, 6, false}, {18, 7, false}, {19, 8, false}, {20, 9, false}, {21, 10, false},
    {23, 11, false}, {24, 12, false},
    {25, 3, true}, {26, 4, true}, {28, 5, true}, {29, 6, true},
    {31, 7, true}, {32, 8, true}, {33, 9, true}, {34, 10, true},
}};

}  // namespace

KeyCode pc_key_of_ascii(std::uint8_t byte) {
    switch (byte) {
        case '\r':
        case '\n':
            return keys::kEnter;
        case 0x08:
        case kDelByte:
            return keys::kBackspace;
        case '\t':
            return keys::kTab;
        case kEscByte:
            return keys::kEsc;
        case ' ':
            return keys::kSpace;
        case 0x00:
            return extended(kScanCtrlAt);
        case 0x1C:
            return make_key(kScanBackslash, byte);
        case 0x1D:
            return make_key(kScanRightBracket, byte);
        case 0x1E:
            return make_key(kScanSix, byte);
        case 0x1F:
            return make_key(kScanMinus, byte);
        default:
            break;
    }
    if (byte < 0x20) return make_key(scan_of_printable(static_cast<std::uint8_t>('a' + byte - 1)), byte);
    if (byte < kDelByte) return make_key(scan_of_printable(byte), byte);
    return make_key(0, byte);  // a code page 437 character typed as Unicode
}

bool is_decoder_key(KeyCode k) {
    static const std::set<KeyCode> known = [] {
        std::set<KeyCode> s;
        for (int b = 0; b < 0x80; ++b) s.insert(pc_key_of_ascii(static_cast<std::uint8_t>(b)));
        for (int b = 0x80; b < 0x100; ++b) s.insert(make_key(0, static_cast<std::uint8_t>(b)));
        for (const NavKey& n : {kUpKey, kDownKey, kRightKey, kLeftKey, kHomeKey, kEndKey, kPgUpKey,
                                kPgDnKey, kInsKey, kDelKey, kCenterKey})
            for (int m : {0, kModAlt, kModCtrl}) s.insert(nav_key(n, m));
        for (int f = 1; f <= kFKeys; ++f)
            for (int m : {0, kModShift, kModAlt, kModCtrl}) s.insert(fkey(f, m));
        s.insert(kShiftTab);
        for (int b = 0; b < 0x80; ++b)
            if (auto a = alt_key(static_cast<std::uint8_t>(b))) s.insert(*a);
        return s;
    }();
    return known.count(k) != 0;
}

void KeyDecoder::reset() {
    state_ = State::Ground;
    params_.clear();
    overlong_ = false;
    utf8_left_ = 0;
    alt_ = false;
}

void KeyDecoder::ground(std::uint8_t byte, std::vector<KeyCode>& out) {
    if (byte == kEscByte) {
        state_ = State::Escape;
        return;
    }
    if (byte < 0x80) {
        out.push_back(pc_key_of_ascii(byte));
        return;
    }
    // UTF-8 lead bytes. A byte that can start no UTF-8 character is the meta-bit form of Alt
    // with an ASCII key, or nothing.
    utf8_lead_ = byte;
    if (byte >= 0xC2 && byte <= 0xDF) {
        utf8_cp_ = byte & 0x1F;
        utf8_left_ = utf8_len_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        utf8_cp_ = byte & 0x0F;
        utf8_left_ = utf8_len_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        utf8_cp_ = byte & 0x07;
        utf8_left_ = utf8_len_ = 3;
    } else {
        push_meta(byte, out);
        return;
    }
    state_ = State::Utf8;
}

void KeyDecoder::feed(std::uint8_t byte, std::vector<KeyCode>& out) {
    switch (state_) {
        case State::Ground:
            ground(byte, out);
            return;

        case State::Escape:
            if (byte == '[') {
                state_ = State::Csi;
                params_.clear();
                overlong_ = false;
            } else if (byte == 'O') {
                state_ = State::Ss3;
                params_.clear();
                overlong_ = false;
            } else if (byte == kEscByte) {
                // Two Esc in a row: the first was a key of its own; the second may start a sequence.
                out.push_back(keys::kEsc);
            } else if (byte >= 0x80) {
                // Alt with a character beyond ASCII: the PC has no key for it.
                reset();
                ground(byte, out);
                alt_ = state_ == State::Utf8;
            } else {
                // Esc and a key in the same burst: the terminal's way of sending Alt+key.
                reset();
                if (auto k = alt_key(byte)) out.push_back(*k);
            }
            return;

        case State::Csi:
            if (byte == '[' && params_.empty() && !overlong_) {
                state_ = State::CsiLinux;  // the Linux console's F1..F5: ESC [ [ A..E
                return;
            }
            [[fallthrough]];
        case State::Ss3:
            if (byte >= 0x20 && byte <= 0x3F) {  // parameter and intermediate bytes
                if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(byte));
                else overlong_ = true;
                return;
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                const bool csi = state_ == State::Csi;
                const bool known_length = !overlong_;
                const std::string params = std::move(params_);
                reset();
                if (known_length) {
                    if (csi) finish_csi(params, byte, out);
                    else finish_ss3(params, byte, out);
                }
                return;
            }
            // A control byte cuts the sequence short: drop it, take the byte afresh.
            reset();
            ground(byte, out);
            return;

        case State::CsiLinux:
            reset();
            if (byte >= 'A' && byte <= 'E') out.push_back(fkey(byte - 'A' + 1, 0));
            else if (byte < 0x20 || byte > 0x7E) ground(byte, out);
            return;

        case State::Utf8:
            if ((byte & 0xC0) != 0x80) {
                // A lead byte with no continuation after it was the meta-bit form of Alt.
                const bool lone_lead = utf8_left_ == utf8_len_ && !alt_;
                reset();
                if (lone_lead) push_meta(utf8_lead_, out);
                ground(byte, out);
                return;
            }
            utf8_cp_ = (utf8_cp_ << 6) | (byte & 0x3F);
            if (--utf8_left_ > 0) return;
            {
                char32_t cp = utf8_cp_;
                int len = utf8_len_;
                const bool alt = alt_;
                reset();
                if (alt) return;
                static constexpr std::array<char32_t, 4> kMinOfLength = {0, 0x80, 0x800, 0x10000};
                bool valid = cp >= kMinOfLength[static_cast<std::size_t>(len)] && cp <= 0x10FFFF &&
                             !(cp >= 0xD800 && cp <= 0xDFFF);
                if (!valid) return;
                if (auto b = unicode_to_cp437(cp)) {
                    if (*b >= 0x80) out.push_back(make_key(0, *b));
                    // The pictographs of the control range are typed as their glyph only;
                    // they are not keys of their own and never become control characters.
                }
            }
            return;
    }
}

namespace {
// The final bytes CSI and SS3 share: the cursor keys, Home, End, the keypad's centre and
// F1-F4. True when final_byte is one of them (its key is in out).
bool cursor_or_f1_to_f4(std::uint8_t final_byte, int mods, std::vector<KeyCode>& out) {
    switch (final_byte) {
        case 'A': out.push_back(nav_key(kUpKey, mods)); return true;
        case 'B': out.push_back(nav_key(kDownKey, mods)); return true;
        case 'C': out.push_back(nav_key(kRightKey, mods)); return true;
        case 'D': out.push_back(nav_key(kLeftKey, mods)); return true;
        case 'E': out.push_back(nav_key(kCenterKey, mods)); return true;
        case 'H': out.push_back(nav_key(kHomeKey, mods)); return true;
        case 'F': out.push_back(nav_key(kEndKey, mods)); return true;
        case 'P': case 'Q': case 'R': case 'S': out.push_back(fkey(final_byte - 'P' + 1, mods)); return true;
        default: return false;
    }
}
}  // namespace

void KeyDecoder::finish_csi(std::string_view p, std::uint8_t final_byte, std::vector<KeyCode>& out) {
    // Private forms (ESC [ ? ..., ESC [ < ..., ESC [ > ...) and intermediates are never keys.
    for (char c : p)
        if (!((c >= '0' && c <= '9') || c == ';')) return;
    Params pr = parse_params(p, 1);
    if (!pr.ok) return;
    if (cursor_or_f1_to_f4(final_byte, pr.mods, out)) return;
    switch (final_byte) {
        case 'Z':
            if (p.empty()) out.push_back(kShiftTab);
            return;
        case '~':
            break;
        default:
            return;  // unknown: swallowed whole
    }
    switch (pr.first) {
        case 1: case 7: out.push_back(nav_key(kHomeKey, pr.mods)); return;
        case 2: out.push_back(nav_key(kInsKey, pr.mods)); return;
        case 3: out.push_back(nav_key(kDelKey, pr.mods)); return;
        case 4: case 8: out.push_back(nav_key(kEndKey, pr.mods)); return;
        case 5: out.push_back(nav_key(kPgUpKey, pr.mods)); return;
        case 6: out.push_back(nav_key(kPgDnKey, pr.mods)); return;
        default: break;
    }
    for (const TildeKey& t : kTildeFKeys) {
        if (t.code == pr.first) {
            out.push_back(fkey(t.fkey, t.shift ? (pr.mods | kModShift) : pr.mods));
            return;
        }
    }
}

void KeyDecoder::finish_ss3(std::string_view p, std::uint8_t final_byte, std::vector<KeyCode>& out) {
    for (char c : p)
        if (!(c >= '0' && c <= '9')) return;
    // Some terminals put the modifier right after the O: ESC O 2 P is Shift+F1.
    int mods = 0;
    if (!p.empty()) {
        int m = 0;
        auto r = std::from_chars(p.data(), p.data() + p.size(), m);
        if (r.ec != std::errc{} || m < 1 || m > 16) return;
        mods = m - 1;
    }
    if (cursor_or_f1_to_f4(final_byte, mods, out)) return;
    switch (final_byte) {
        case 'M':
            if (mods == 0) out.push_back(keys::kEnter);
            return;
        default:
            break;
    }
    if (mods != 0) return;
    auto pos = kKeypadFinals.find(static_cast<char>(final_byte));
    if (pos != std::string_view::npos) out.push_back(pc_key_of_ascii(static_cast<std::uint8_t>(kKeypadChars[pos])));
}

void KeyDecoder::timeout(std::vector<KeyCode>& out) {
    if (state_ == State::Escape) out.push_back(keys::kEsc);
    // Esc [ and Esc O with nothing after them were Alt+[ and Alt+O.
    const bool bare = params_.empty() && !overlong_;
    if (state_ == State::Csi && bare) out.push_back(extended(kScanLeftBracket));
    if (state_ == State::Ss3 && bare) out.push_back(extended(kScanLetterO));
    if (state_ == State::Utf8 && utf8_left_ == utf8_len_ && !alt_) push_meta(utf8_lead_, out);
    reset();
}
