#pragma once
// Small helpers over the SQLite C interface shared by the SQL plugin's files.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "platform/router.hpp"

namespace zt::platform::sql {

// "error returned from database: (code: {extended code}) {message}"
std::string database_error(sqlite3* db);

// Runs every statement of `sql` without parameters; fails with the database's error text.
Result<void> exec_all(sqlite3* db, std::string_view sql);

// Runs every statement of `query` with `$n` bound to values[n - 1] and answers the rows they
// changed. Rows of every statement go to `rows_json` (a JSON array text) when it is given.
Result<std::int64_t> run_statements(sqlite3* db, std::string_view query, const Json& values,
                                    std::string* rows_json);

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }
    sqlite3_stmt*& out() { return stmt_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace zt::platform::sql
