#pragma once
// What the records' benchmarks share: a scratch folder in the current directory (on its
// disk: run from the build tree), the benchmark's own PostgreSQL server, flushing every commit
// as a line's server does, and a fresh database on it.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "records/backends.h"
#include "support/pg_server.h"

namespace records_bench {

struct ScratchHere {
    ScratchHere() {
        std::string tmpl = (std::filesystem::current_path() / "bench-records-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) dir = tmpl;
    }
    ~ScratchHere() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

inline ScratchHere& scratch() {
    static ScratchHere s;
    return s;
}

// The server, started at the first benchmark that needs it; an empty URI when it cannot be.
inline const std::string& pg_uri() {
    static const std::string uri = [] {
        if (!pg_server().create(PgServer::Flush::EveryCommit).empty()) return std::string();
        return pg_server().uri();
    }();
    return uri;
}

// A new empty database of that name on the server; "" when it cannot be made.
inline std::string fresh_pg_database(const std::string& name) {
    records::DatabaseOpened admin = records::open_backend(pg_uri());
    if (!admin.db) return "";
    admin.db->exec("DROP DATABASE IF EXISTS " + name, {});
    if (!admin.db->exec("CREATE DATABASE " + name, {}).ok) return "";
    return pg_server().uri(name);
}

}  // namespace records_bench
