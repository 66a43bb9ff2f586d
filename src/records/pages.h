#pragma once
// A query read in pages of a bounded size, each page the rows after the last row of the one
// before in the order of three columns (a time, a session, a sequence number), so a reader of
// a million rows holds a thousand at a time and sees the first before the last is read.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "records/database.h"

namespace records {

struct PagedQuery {
    std::string select;                 // SELECT ... FROM ..., without WHERE
    std::string where;                  // " WHERE ..." or empty, its parameters $1..$n
    std::vector<SqlValue> params;
    std::array<const char*, 3> order;   // the three ordering columns as SQL
    std::array<std::size_t, 3> in_row;  // where they are in a result row
};

// Gives every row to visit until it says false; the error of a page that cannot be read.
std::string each_row(Database& db, const PagedQuery& query, const std::function<bool(const SqlRow&)>& visit);

}  // namespace records
