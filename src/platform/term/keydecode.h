#pragma once
// Terminal input to PC key codes (character in the low byte, scan code in the high byte).
// A pure decoder: bytes in, keys out, no I/O and no clock. The reader calls timeout() when
// no byte followed for kLoneEscMs, which settles a lone Esc. Esc with a key straight after it,
// in the same burst, is Alt+key, decoded as the PC's one extended key.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/keyboard.h"

inline constexpr int kLoneEscMs = 50;

// The key code a US keyboard gives for one ASCII byte as a terminal sends it: printable
// characters with their scan codes, Enter for CR and LF, Backspace for DEL and BS, Tab, Esc,
// and Ctrl+letter as its control character with the letter's scan code.
KeyCode pc_key_of_ascii(std::uint8_t byte);

// True for every key code the decoder can give; the rest can never come from it.
bool is_decoder_key(KeyCode k);

class KeyDecoder {
public:
    // Takes one byte; keys it completes are appended to out.
    void feed(std::uint8_t byte, std::vector<KeyCode>& out);
    // No byte came for kLoneEscMs: a held Esc is a key of its own, an unfinished sequence is dropped.
    void timeout(std::vector<KeyCode>& out);
    // Bytes are held waiting for the rest of a sequence (the reader must arm the timeout).
    bool pending() const { return state_ != State::Ground; }

private:
    enum class State { Ground, Escape, Csi, CsiLinux, Ss3, Utf8 };

    void ground(std::uint8_t byte, std::vector<KeyCode>& out);
    static void finish_csi(std::string_view params, std::uint8_t final_byte, std::vector<KeyCode>& out);
    static void finish_ss3(std::string_view params, std::uint8_t final_byte, std::vector<KeyCode>& out);
    void reset();

    static constexpr std::size_t kMaxParams = 16;  // longer parameter strings are never keys

    State state_ = State::Ground;
    std::string params_;       // parameter and intermediate bytes of the sequence so far
    bool overlong_ = false;    // the sequence outgrew kMaxParams: swallow it to its end
    char32_t utf8_cp_ = 0;     // code point being assembled
    int utf8_left_ = 0;        // continuation bytes still to come
    int utf8_len_ = 0;         // length of the whole encoding
    std::uint8_t utf8_lead_ = 0;  // its first byte
    bool alt_ = false;         // the character came straight after an Esc
};
