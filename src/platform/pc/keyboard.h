#pragma once
// PC keyboard: key codes with the character in the low byte and the scan code in the high
// byte. The key waiting test, the key code read and the character read share one queue.
#include <cstdint>

using KeyCode = std::uint16_t;

namespace keys {
inline constexpr KeyCode kEsc = 0x011B;
inline constexpr KeyCode kEnter = 0x1C0D;
inline constexpr KeyCode kBackspace = 0x0E08;
inline constexpr KeyCode kTab = 0x0F09;
inline constexpr KeyCode kSpace = 0x3920;
inline constexpr KeyCode kUp = 0x4800;
inline constexpr KeyCode kDown = 0x5000;
inline constexpr KeyCode kLeft = 0x4B00;
inline constexpr KeyCode kRight = 0x4D00;
inline constexpr KeyCode kHome = 0x4700;
inline constexpr KeyCode kEnd = 0x4F00;
inline constexpr KeyCode kPgUp = 0x4900;
inline constexpr KeyCode kPgDn = 0x5100;
inline constexpr KeyCode kIns = 0x5200;
inline constexpr KeyCode kDel = 0x5300;
inline constexpr KeyCode kF1 = 0x3B00;  // F1..F10: 0x3B00..0x4400
inline constexpr KeyCode kF10 = 0x4400;
inline constexpr KeyCode kShiftF1 = 0x5400;  // Shift+F1..F10: 0x5400..0x5D00
inline constexpr KeyCode kShiftF6 = 0x5900;
inline constexpr KeyCode fkey(int n) { return static_cast<KeyCode>((0x3A + n) << 8); }
inline constexpr KeyCode shift_fkey(int n) { return static_cast<KeyCode>((0x53 + n) << 8); }
}  // namespace keys

// The two halves of a key code.
constexpr int char_of(KeyCode k) { return k & 0xFF; }
constexpr int scan_of(KeyCode k) { return k >> 8; }

// Keys as the character read gives them: the character of a plain key, or on the read after
// an extended key's 0 its scan code.
namespace key_char {
inline constexpr int kEsc = char_of(keys::kEsc);
inline constexpr int kEnter = char_of(keys::kEnter);
inline constexpr int kSpace = char_of(keys::kSpace);
inline constexpr int kBackspace = char_of(keys::kBackspace);
}  // namespace key_char
namespace key_scan {
inline constexpr int kUp = scan_of(keys::kUp);
inline constexpr int kDown = scan_of(keys::kDown);
inline constexpr int kLeft = scan_of(keys::kLeft);
inline constexpr int kRight = scan_of(keys::kRight);
inline constexpr int kHome = scan_of(keys::kHome);
inline constexpr int kEnd = scan_of(keys::kEnd);
inline constexpr int kPgUp = scan_of(keys::kPgUp);
inline constexpr int kPgDn = scan_of(keys::kPgDn);
inline constexpr int kF10 = scan_of(keys::kF10);
}  // namespace key_scan

// Where keys come from: the terminal, or a script in tests.
class KeySource {
public:
    virtual ~KeySource() = default;
    // True when a key can be taken now. With wait_ms > 0, waits up to that long for one
    // (without spinning); with wait_ms < 0, waits until one comes.
    virtual bool wait_key(int wait_ms) = 0;
    // Takes the next key; only called after wait_key said one is there.
    virtual KeyCode take_key() = 0;
};

void set_key_source(KeySource* source);  // nullptr: no keyboard (every read fails the program)

bool key_waiting();        // the key waiting test: never blocks
KeyCode read_keycode();    // the key code read: waits for a key
int read_char();           // the character read: waits; an extended key gives 0, then its scan code
bool scan_code_next();     // the next character read gives the scan code of an extended key
void keyboard_reset();     // forget queued keys and a pending scan code (tests)
// Waits for one key, any key, through the character read; the second half of an extended key
// is taken too, so a key that closes a screen does not also act on what comes next.
void wait_any_key();

// Ends a wait on key k: when k is waiting, takes it together with every key typed before it
// (they were meant for a screen that never came) and returns true; keys typed after it stay
// waiting in their order. Never blocks. The presence wait looks for Esc this way.
bool take_waiting_key(KeyCode k);

// True when a key is waiting, or comes within ms (the wait hooks run first; no spinning).
// Keys typed in one burst (a scanner, a paste) come within a few milliseconds of each other.
bool key_within(int ms);
// Throws away every key typed so far and a pending scan code; returns how many keys went.
int discard_keys();

// Takes every k waiting straight after the key just read (an auto-repeat's run of one key,
// typed ahead while a screen was busy) and returns how many it took. Never blocks.
int take_repeats(KeyCode k);
