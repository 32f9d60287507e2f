#pragma once
// A scratch data folder for SQL plugin tests, and the program's migrations as it embeds them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/plugins/sql/sql.hpp"
#include "zt_builtin_config.hpp"

namespace zt::platform::sql::testing {

namespace fs = std::filesystem;

inline const std::string url = "sqlite:sku_costs.db";

// The bytes of a file; one that is missing or cannot be read is an error, never an empty text.
inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::stringstream s;
    s << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + p.string());
    return s.str();
}

// How many migrations the program has: cmake/config.cmake embeds every file of
// config/migrations/, in version order, and the program registers that list.
inline constexpr std::size_t migration_count = std::size(builtin::migrations);

// The program's first `up_to` migrations (all of them by default). Asking for more than there
// are, or a migration without statements, is an error.
inline std::vector<Migration> program_migrations(std::size_t up_to = migration_count) {
    if (up_to > migration_count) {
        throw std::logic_error("the program has " + std::to_string(migration_count) +
                               " migrations, not " + std::to_string(up_to));
    }
    std::vector<Migration> list;
    for (std::size_t i = 0; i < up_to; ++i) {
        const builtin::BuiltinMigration& m = builtin::migrations[i];
        if (m.sql.find_first_not_of(" \t\r\n") == std::string_view::npos) {
            throw std::logic_error("migration " + std::to_string(m.version) + " is empty");
        }
        list.push_back({m.version, std::string(m.description), std::string(m.sql)});
    }
    return list;
}

// The newest version the program knows.
inline std::int64_t latest_version() {
    return builtin::migrations[migration_count - 1].version;
}

// The versions of the program's migrations as group_concat lists them: "1,2,3".
inline std::string applied_versions() {
    std::string text;
    for (const builtin::BuiltinMigration& m : builtin::migrations) {
        if (!text.empty()) text += ',';
        text += std::to_string(m.version);
    }
    return text;
}

// Points XDG_DATA_HOME at a fresh folder for the life of the fixture.
class ScratchData : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zt-sql-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        setenv("XDG_DATA_HOME", root.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path folder() const { return root / "com.zentally.app"; }
    fs::path db_file() const { return folder() / "sku_costs.db"; }

    static SqlOptions options(std::vector<Migration> migrations) {
        SqlOptions o{"com.zentally.app", {}};
        o.migrations[url] = std::move(migrations);
        return o;
    }

    static Json value(const Answer& a) {
        EXPECT_TRUE(a.ok) << a.text;
        return a.ok ? Json::parse(a.text) : Json();
    }
    static Json select(SqlStore& store, const std::string& query, Json values = Json::array()) {
        return value(store.select(url, query, values));
    }

    fs::path root;
};

}  // namespace zt::platform::sql::testing
