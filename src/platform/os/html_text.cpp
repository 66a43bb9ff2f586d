/*
 * Builds an escaped copy in one pass over the input, so the ampersands it writes are not escaped
 * again.
 */
#include "platform/os/html_text.h"

std::string html_escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
            default: out += c;
        }
    }
    return out;
}
