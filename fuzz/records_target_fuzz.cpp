// Feeds any bytes to what the records room reads from outside: the first byte picks the
// reader. A records target (which backend, the target as shown): a shown target keeps no
// password and showing it again changes nothing. Stored text: any value comes back as it went
// in, and what is stored is UTF-8 without a NUL. A date bound. A records file: the bytes as a
// SQLite file, opened and listed like a spool or a bench's records.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "records/backends.h"
#include "records/stamps.h"
#include "records/store.h"
#include "records/target.h"
#include "records/text_codec.h"

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void check_target(std::string_view target) {
    const std::string shown = records::redact_target(target);
    if (records::redact_target(shown) != shown) std::abort();
    if (records::has_uri_scheme(target)) {
        // No parameter whose name holds "password" is left.
        const std::size_t q = shown.find('?');
        const std::string query = q == std::string::npos ? "" : shown.substr(q + 1);
        std::size_t start = 0;
        while (q != std::string::npos && start <= query.size()) {
            const std::size_t amp = query.find('&', start);
            const std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
            if (lower(pair.substr(0, pair.find('='))).find("password") != std::string::npos) std::abort();
            if (amp == std::string::npos) break;
            start = amp + 1;
        }
        // Nothing of the user part after its ':' is left.
        const std::size_t body = shown.find("://") + 3;
        const std::size_t end = shown.find('?', body);
        const std::string front = shown.substr(body, end == std::string::npos ? std::string::npos : end - body);
        const std::size_t at = front.rfind('@');
        if (at != std::string::npos && front.substr(0, at).find(':') != std::string::npos) std::abort();
    } else if (!records::target_has_password(target) && shown != target) {
        // A path, or libpq's keyword form without a password, is shown as it is.
        std::abort();
    }
    (void)records::backend_for(target);
    (void)records::is_postgres_uri(target);
}

void check_text(std::string_view text) {
    const std::string stored = records::encode_text(text);
    if (records::decode_text(stored) != text) std::abort();
    if (!records::valid_utf8(stored) || stored.find('\0') != std::string::npos) std::abort();
    (void)records::decode_text(text);
}

void check_bound(std::string_view text) {
    const auto since = records::time_bound(text, records::Bound::Since);
    const auto until = records::time_bound(text, records::Bound::Until);
    if (since.has_value() != until.has_value()) std::abort();
    if (since && !(*since < *until)) std::abort();
}

void check_file(std::string_view bytes) {
    static const std::filesystem::path dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "iicadj-fuzz-records-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        return std::filesystem::path(tmpl);
    }();
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
    const std::string path = (dir / "records.db").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    records::StoreOpened opened = records::Store::open(path);
    if (!opened.store) {
        if (opened.error.empty() || opened.error.find('\n') != std::string::npos) std::abort();
        return;
    }
    (void)opened.store->list({});
    (void)opened.store->report({.by = records::ReportBy::Station});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0: check_target(rest); break;
        case 1: check_text(rest); break;
        case 2: check_bound(rest); break;
        default: check_file(rest); break;
    }
    return 0;
}
