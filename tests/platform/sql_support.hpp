#pragma once
// A scratch data folder for SQL plugin tests, and the program's migrations read from config/.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/plugins/sql/sql.hpp"

namespace zt::platform::sql::testing {

namespace fs = std::filesystem;

inline const std::string url = "sqlite:sku_costs.db";

inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<Migration> program_migrations(int up_to = 6) {
    const char* descriptions[] = {"create_sku_costs_table",  "create_reports_table",
                                  "add_sku_cost_components", "create_workspaces_table",
                                  "scope_data_to_workspace", "index_saved_reports_by_time"};
    std::vector<Migration> list;
    for (int v = 1; v <= up_to; ++v) {
        char name[128];
        std::snprintf(name, sizeof name, "%04d_%s.sql", v, descriptions[v - 1]);
        list.push_back({v, descriptions[v - 1],
                        read_bytes(fs::path(ZT_SOURCE_DIR) / "config" / "migrations" / name)});
    }
    return list;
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
