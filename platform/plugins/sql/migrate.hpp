#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/plugins/sql/sql.hpp"

namespace zt::platform::sql {

// Applies and checks `migrations` on an open connection; answers the refusal, if any. Migrations
// applied before a failing one stay applied.
std::optional<std::string> migrate(sqlite3* db, std::vector<Migration> migrations);

}  // namespace zt::platform::sql
