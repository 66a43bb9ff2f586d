/*
 * Picks the database that opens a records target, going by the form of the target's text. The
 * backends stand in one table for the whole program, and the first whose matches accepts the
 * target is used. Newly registered ones go to the front, so they are asked before the built-in
 * pair.
 */
#include "records/backends.h"

#include <vector>

#include "records/pg_database.h"
#include "records/sqlite_database.h"
#include "records/target.h"

namespace records {

namespace {

std::vector<Backend> defaults() {
    return {
        {"postgresql", [](std::string_view t) { return is_postgres_target(t); }, open_postgres},
        {"sqlite", [](std::string_view t) { return !t.empty() && !has_uri_scheme(t) && !is_postgres_target(t); },
         open_sqlite},
    };
}

std::vector<Backend>& table() {
    // Built at first use, so a backend registered while the program's static objects are still
    // being set up finds the table ready.
    static std::vector<Backend> rows = defaults();
    return rows;
}

const Backend* find(std::string_view target) {
    for (const Backend& b : table())
        if (b.matches(target)) return &b;
    return nullptr;
}

}  // namespace

std::string register_backend(Backend backend) {
    if (backend.name.empty() || !backend.matches || !backend.open) return "a records backend needs a name, matches and open";
    for (const Backend& b : table())
        if (b.name == backend.name) return "a records backend named " + backend.name + " is already there";
    table().insert(table().begin(), std::move(backend));
    return "";
}

void backends_reset() { table() = defaults(); }

std::string backend_for(std::string_view target) {
    const Backend* b = find(target);
    return b ? b->name : "";
}

DatabaseOpened open_backend(const std::string& target, std::chrono::milliseconds deadline) {
    const Backend* b = find(target);
    if (b == nullptr) {
        if (target.empty()) return {nullptr, "no records target given"};
        // The target is redacted because a database address can carry a password, and this text is
        // meant to be shown.
        return {nullptr, redact_target(target) + ": no records backend takes this target"};
    }
    return b->open(target, deadline);
}

}  // namespace records
