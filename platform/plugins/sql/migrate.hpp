#pragma once

#include <sqlite3.h>

#include <vector>

#include "platform/plugins/sql/sql.hpp"
#include "platform/result.hpp"

namespace zt::platform::sql {

// Applies and checks `migrations` on an open connection; fails with the refusal. Migrations
// applied before a failing one stay applied.
Result<void> migrate(sqlite3* db, std::vector<Migration> migrations);

}  // namespace zt::platform::sql
