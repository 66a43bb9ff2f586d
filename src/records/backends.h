#pragma once
// Which backend a records target names: a table of {name, matches(target), open(target)} rows,
// looked at in order, the first match opening it. PostgreSQL takes postgresql:// and
// postgres:// URIs in any case and libpq's keyword/value form, SQLite any path that is neither. A row whose name is already there is
// refused, and the table goes back to those two with backends_reset.
#include <functional>
#include <string>
#include <string_view>

#include "records/database.h"

namespace records {

struct Backend {
    std::string name;
    std::function<bool(std::string_view target)> matches;
    // deadline: how long one call to the database may take (see kDefaultCallDeadline).
    std::function<DatabaseOpened(const std::string& target, std::chrono::milliseconds deadline)> open;
};

// Adds a row at the front. Empty on success; the reason when refused.
std::string register_backend(Backend backend);
void backends_reset();
// The name of the backend that takes the target, empty when none does.
std::string backend_for(std::string_view target);
DatabaseOpened open_backend(const std::string& target, std::chrono::milliseconds deadline = kDefaultCallDeadline);

}  // namespace records
