/*
 * Reads a query page by page, each full page's last row giving the lower bound of the next. The
 * three order columns together must be unique, or rows tied with a page's last one are skipped.
 */
#include "records/pages.h"

namespace records {

namespace {

constexpr std::size_t kPageRows = 1000;

}  // namespace

std::string each_row(Database& db, const PagedQuery& query, const std::function<bool(const SqlRow&)>& visit) {
    const std::size_t n = query.params.size();
    const std::string order = std::string(" ORDER BY ") + query.order[0] + ", " + query.order[1] + ", " + query.order[2] +
                              " LIMIT " + std::to_string(kPageRows);
    // With two query parameters the bounds are $3, $4 and $5. Values are bound as text, so the
    // cast makes the third compare as a number.
    const std::string after = std::string(query.where.empty() ? " WHERE " : " AND ") + "(" + query.order[0] + ", " +
                              query.order[1] + ", " + query.order[2] + ") > ($" + std::to_string(n + 1) + ", $" +
                              std::to_string(n + 2) + ", CAST($" + std::to_string(n + 3) + " AS INTEGER))";
    const std::string first_page = query.select + query.where + order;
    const std::string next_page = query.select + query.where + after + order;
    std::vector<SqlValue> params = query.params;
    for (bool first = true;; first = false) {
        const SqlResult r = db.exec(first ? first_page : next_page, params);
        if (!r.ok) return r.error;
        for (const SqlRow& row : r.rows)
            if (!visit(row)) return "";
        if (r.rows.size() < kPageRows) return "";
        const SqlRow& last = r.rows.back();
        // Drops the previous page's bounds and keeps the query's own parameters.
        params.resize(n);
        for (const std::size_t column : query.in_row) params.push_back(last[column]);
    }
}

}  // namespace records
