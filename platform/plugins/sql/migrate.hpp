#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/plugins/sql/sql.hpp"
#include "platform/result.hpp"

namespace zt::platform::sql {

// Applies and checks `migrations` on an open connection; fails with the refusal. Migrations
// applied before a failing one stay applied.
Result<void> migrate(sqlite3* db, std::vector<Migration> migrations);

// The same refusals on a connection that cannot write, which fails with `needs_migrating` when
// any migration is still to be applied.
Result<void> check_migrated(sqlite3* db, const std::vector<Migration>& migrations,
                            const std::string& needs_migrating);

}  // namespace zt::platform::sql
