// Any byte sequence, split anywhere and with quiet gaps anywhere, gives only valid key codes,
// never more keys than bytes, and leaves the decoder able to read a plain key afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/term/keydecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses where the input goes quiet (the lone-Esc timeout fires).
    const std::uint8_t gaps = data[0];
    KeyDecoder d;
    std::vector<KeyCode> out;
    for (std::size_t i = 1; i < size; ++i) {
        d.feed(data[i], out);
        if (gaps != 0 && i % gaps == 0) d.timeout(out);
    }
    d.timeout(out);
    if (out.size() > size) std::abort();
    for (KeyCode k : out)
        if (!is_decoder_key(k)) std::abort();
    if (d.pending()) std::abort();
    std::vector<KeyCode> after;
    d.feed('q', after);
    if (after.size() != 1 || after[0] != 0x1071) std::abort();
    return 0;
}
