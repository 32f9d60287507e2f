/*
 * Tests how SqlStore loads the program's migrations into a scratch data folder that ScratchData
 * points XDG_DATA_HOME at. A fresh load creates the folder and the file, seeds one workspace, and
 * records one schema_migrations row per migration with the SHA-384 digest of its exact text. An
 * older database is upgraded with its rows kept. A database whose recorded migrations are unknown,
 * changed or half-applied is refused. Each test builds a store from a migration list, loads url,
 * then reads with select or writes with execute; a URL whose load failed answers "not loaded".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/plugins/sql/sql.hpp"
#include "sql_support.hpp"

namespace zt::platform::sql::testing {
namespace {

using SqlMigrations = ScratchData;

// Turns every LF into CRLF, so "a\nb" becomes "a\r\nb"; text without '\n' comes back unchanged.
// The SQL keeps its meaning while its bytes, and so its digest, change.
std::string with_crlf(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// One row of counts across every table the migrations create, including the *_pre_workspaces
// copies, so a whole database state compares as a single Json value.
const char* const count_tables =
    "SELECT (SELECT count(*) FROM workspaces) AS workspaces,"
    " (SELECT count(*) FROM sku_costs) AS sku_costs,"
    " (SELECT count(*) FROM reports) AS reports,"
    " (SELECT count(*) FROM sku_costs_pre_workspaces) AS sku_costs_pre,"
    " (SELECT count(*) FROM reports_pre_workspaces) AS reports_pre,"
    " (SELECT count(*) FROM schema_migrations) AS applied";

TEST_F(SqlMigrations, FreshLoadCreatesTheFolderAndAppliesAll) {
    // The folder must not exist beforehand, so that the load itself is shown to create it.
    ASSERT_FALSE(fs::exists(folder()));
    SqlStore store(options(program_migrations()));
    Answer loaded = store.load(url);
    ASSERT_TRUE(loaded.ok) << loaded.text;
    EXPECT_EQ(loaded.text, "\"sqlite:sku_costs.db\"");
    EXPECT_TRUE(fs::exists(db_file()));

    Json tables = Json::parse(R"([{"workspaces":1,"sku_costs":0,"reports":0,"sku_costs_pre":0,
                                   "reports_pre":0}])");
    // The applied count is filled in afterwards because it follows however many migrations the
    // program embeds.
    tables[0]["applied"] = migration_count;
    EXPECT_EQ(select(store, count_tables), tables);
    Json first = select(store,
                        "SELECT id, name, gstin, archived, created_at IS NOT NULL AS dated "
                        "FROM workspaces");
    EXPECT_EQ(first, Json::parse(R"([{"id":1,"name":"My business","gstin":null,"archived":0,
                                      "dated":1}])"));

    Json applied = select(store,
                          "SELECT version, description, success, hex(checksum) AS checksum, "
                          "execution_time >= 0 AS timed FROM schema_migrations ORDER BY version");
    // Each recorded row must match the registered migration at the same position, so rows ordered
    // by version line up with the list.
    auto migrations = program_migrations();
    ASSERT_EQ(applied.size(), migrations.size());
    for (std::size_t i = 0; i < migrations.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(applied[i]["version"], migrations[i].version);
        EXPECT_EQ(applied[i]["description"], migrations[i].description);
        EXPECT_EQ(applied[i]["success"], 1);
        std::string hex = applied[i]["checksum"];
        // SQLite's hex() gives uppercase digits, so they are lowercased before comparing with
        // to_hex of the digest.
        std::transform(hex.begin(), hex.end(), hex.begin(), ::tolower);
        EXPECT_EQ(hex, to_hex(sha384(migrations[i].sql)));
        EXPECT_EQ(applied[i]["timed"], 1);
    }

    EXPECT_EQ(select(store, "PRAGMA journal_mode"), Json::parse(R"([{"journal_mode":"wal"}])"));
    // No workspace 99 exists, so SQLite must reject the row with foreign key error code 787; this
    // shows enforcement is on.
    Answer orphan = store.execute(
        url, "INSERT INTO sku_costs (workspace_id, sku, cost_price) VALUES ($1, $2, $3)",
        Json::array({99, "SKU-1", 10}));
    EXPECT_FALSE(orphan.ok);
    EXPECT_EQ(orphan.text,
              "error returned from database: (code: 787) FOREIGN KEY constraint failed");
}

// Foreign keys hold on every connection of the pool, not just the one that loaded.
TEST_F(SqlMigrations, ForeignKeysAreOnForEveryPooledConnection) {
    SqlStore store(options(program_migrations()));
    ASSERT_TRUE(store.load(url).ok);
    std::vector<std::thread> threads;
    std::atomic<int> enforced{0};
    // Eight concurrent selects are likely to be spread over several pooled connections, and each
    // must report foreign_keys = 1 for the count to reach 8.
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            Json rows = Json::parse(store.select(url, "PRAGMA foreign_keys", Json::array()).text);
            if (rows[0]["foreign_keys"] == 1) ++enforced;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(enforced, 8);
}

TEST_F(SqlMigrations, UpgradeFromVersionTwoKeepsTheData) {
    {
        // Only the first two migrations, from before workspaces existed, so these rows are
        // inserted without a workspace_id. The scope ends this store before the full one opens the
        // same file.
        SqlStore old(options(program_migrations(2)));
        ASSERT_TRUE(old.load(url).ok);
        ASSERT_TRUE(old.execute(url,
                                "INSERT INTO sku_costs (sku, cost_price, updated_at) VALUES "
                                "('A-1', 100.5, '2024-05-01 10:00:00'), ('B-2', NULL, NULL)",
                                Json::array())
                        .ok);
        ASSERT_TRUE(old.execute(url,
                                "INSERT INTO reports (id, marketplace, period_key, label, payload, "
                                "saved_at) VALUES (7, 'amazon', '2024-04', 'April 2024', '{}', "
                                "'2024-05-01T10:00:00Z')",
                                Json::array())
                        .ok);
    }
    SqlStore store(options(program_migrations()));
    ASSERT_TRUE(store.load(url).ok);
    // The upgrade puts old rows into workspace 1, sets the new cost columns to 0.0, and keeps the
    // null cost and date as null.
    EXPECT_EQ(select(store,
                     "SELECT workspace_id, sku, cost_price, gst_percent, packing_cost, other_cost, "
                     "updated_at FROM sku_costs ORDER BY sku"),
              Json::parse(R"([
                {"workspace_id":1,"sku":"A-1","cost_price":100.5,"gst_percent":0.0,
                 "packing_cost":0.0,"other_cost":0.0,"updated_at":"2024-05-01 10:00:00"},
                {"workspace_id":1,"sku":"B-2","cost_price":null,"gst_percent":0.0,
                 "packing_cost":0.0,"other_cost":0.0,"updated_at":null}])"));
    EXPECT_EQ(select(store, "SELECT id, workspace_id, label FROM reports"),
              Json::parse(R"([{"id":7,"workspace_id":1,"label":"April 2024"}])"));
    // The pre-workspace copy keeps both original sku_costs rows.
    EXPECT_EQ(select(store, "SELECT count(*) AS n FROM sku_costs_pre_workspaces"),
              Json::parse(R"([{"n":2}])"));
    EXPECT_EQ(select(store, "SELECT group_concat(version) AS v FROM schema_migrations"),
              (Json{{{"v", applied_versions()}}}));
}

// The saved-report list and the newest report's id come from an index alone: in the table, the
// time of a row lies after its payload, and reading it walked all of a saved month's pages.
TEST_F(SqlMigrations, SavedReportListsReadNoPayload) {
    SqlStore store(options(program_migrations()));
    ASSERT_TRUE(store.load(url).ok);
    // Each query must give a single plan row that uses the covering index; a table scan or a
    // temporary B-tree for the ORDER BY would add or change rows.
    for (const char* query :
         {"SELECT id, marketplace, period_key, label, saved_at FROM reports WHERE workspace_id = "
          "$1 "
          "ORDER BY saved_at DESC",
          "SELECT id FROM reports WHERE workspace_id = $1 ORDER BY saved_at DESC LIMIT 1"}) {
        SCOPED_TRACE(query);
        // Json{1} binds $1 to workspace 1.
        Answer plan = store.select(url, std::string("EXPLAIN QUERY PLAN ") + query, Json{1});
        ASSERT_TRUE(plan.ok) << plan.text;
        Json rows = Json::parse(plan.text);
        ASSERT_EQ(rows.size(), 1u) << plan.text;
        EXPECT_EQ(rows[0]["detail"],
                  "SEARCH reports USING COVERING INDEX reports_by_saved_at (workspace_id=?)");
    }
}

// A database written by a newer version is refused at every load and never written.
TEST_F(SqlMigrations, UnknownAppliedVersionIsRefusedEveryTimeWithTheFileUntouched) {
    {
        // The first store records a version 99 that the program does not know, and adds a data row
        // so the file has content to compare.
        SqlStore store(options(program_migrations()));
        ASSERT_TRUE(store.load(url).ok);
        ASSERT_TRUE(store
                        .execute(url,
                                 "INSERT INTO schema_migrations (version, description, success, "
                                 "checksum, execution_time) VALUES (99, 'newer', TRUE, x'00', 1)",
                                 Json::array())
                        .ok);
        ASSERT_TRUE(store
                        .execute(url, "INSERT INTO sku_costs (workspace_id, sku) VALUES (1, 'K')",
                                 Json::array())
                        .ok);
    }
    // The file bytes are taken before the refused loads, so any write by them would show as a
    // difference.
    const std::string before = read_bytes(db_file());
    SqlStore store(options(program_migrations()));
    // Loading twice shows that a refused load leaves no half-open state and is refused the same
    // way again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        Answer loaded = store.load(url);
        EXPECT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.text,
                  "migration 99 was previously applied but is missing in the resolved migrations");
        Answer statement = store.select(url, "SELECT 1", Json::array());
        EXPECT_FALSE(statement.ok);
        EXPECT_EQ(statement.text, "database sqlite:sku_costs.db not loaded");
    }
    EXPECT_EQ(read_bytes(db_file()), before);
    EXPECT_FALSE(fs::exists(db_file().string() + "-wal"));
}

TEST_F(SqlMigrations, ChangedMigrationTextIsRefused) {
    {
        SqlStore store(options(program_migrations()));
        ASSERT_TRUE(store.load(url).ok);
    }
    // Each case names a version and a change to its text that alters the bytes but not what the
    // SQL does.
    struct Case {
        int version;
        std::string (*change)(std::string);
    };
    // Migration 5 must contain a double space; otherwise find returns npos and erase throws.
    const Case cases[] = {
        {1, [](std::string s) { return s + "\n"; }},
        {3, with_crlf},
        {5, [](std::string s) { return s.erase(s.find("  "), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto migrations = program_migrations();
        // Indexing by version minus one relies on the list starting at version 1 with no gaps.
        migrations[c.version - 1].sql = c.change(migrations[c.version - 1].sql);
        SqlStore store(options(migrations));
        Answer loaded = store.load(url);
        EXPECT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.text, "migration " + std::to_string(c.version) +
                                   " was previously applied but has been modified");
    }
}

// The same changed texts make a working fresh database: only the digest tells them apart.
TEST_F(SqlMigrations, TextsWithCarriageReturnsStillBuildAFreshDatabase) {
    auto migrations = program_migrations();
    // Every text gets CRLF endings and a trailing newline; a fresh database still builds because
    // nothing is stored yet to compare digests with.
    for (Migration& m : migrations) m.sql = with_crlf(m.sql) + "\n";
    SqlStore store(options(migrations));
    ASSERT_TRUE(store.load(url).ok);
    EXPECT_EQ(select(store, "SELECT count(*) AS n FROM workspaces"), Json::parse(R"([{"n":1}])"));
}

TEST_F(SqlMigrations, FailingStatementRollsItsMigrationBack) {
    // The third migration's first statement would succeed on its own; only the second fails, so
    // what survives shows whether the whole migration was undone.
    auto migrations = program_migrations(2);
    migrations.push_back({3, "add_sku_cost_components",
                          "ALTER TABLE sku_costs ADD COLUMN gst_percent REAL NOT NULL DEFAULT 0;\n"
                          "ALTER TABLE no_such_table ADD COLUMN packing_cost REAL;"});
    SqlStore store(options(migrations));
    // The second attempt gives the same error rather than the partially-applied refusal, which
    // shows the failure left no success = FALSE row behind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        Answer loaded = store.load(url);
        EXPECT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.text,
                  "while executing migration 3: error returned from database: (code: 1) no such "
                  "table: no_such_table");
    }
    // Migrations 1 and 2 stay applied; 3 left nothing behind.
    SqlStore fixed(options(program_migrations(2)));
    ASSERT_TRUE(fixed.load(url).ok);
    EXPECT_EQ(select(fixed, "SELECT group_concat(version) AS v FROM schema_migrations"),
              Json::parse(R"([{"v":"1,2"}])"));
    // gst_percent is absent, so the ALTER that had already succeeded was rolled back.
    EXPECT_EQ(select(fixed,
                     "SELECT count(*) AS n FROM pragma_table_info('sku_costs') "
                     "WHERE name = 'gst_percent'"),
              Json::parse(R"([{"n":0}])"));
}

TEST_F(SqlMigrations, HalfAppliedMigrationIsRefusedNamingTheTable) {
    {
        SqlStore store(options(program_migrations(2)));
        ASSERT_TRUE(store.load(url).ok);
        // Marking version 2 unsuccessful stands for a migration that stopped partway; the next
        // load must refuse to go on.
        ASSERT_TRUE(store
                        .execute(url,
                                 "UPDATE schema_migrations SET success = FALSE WHERE version = 2",
                                 Json::array())
                        .ok);
    }
    SqlStore store(options(program_migrations()));
    Answer loaded = store.load(url);
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.text,
              "migration 2 is partially applied; repair the database by hand and remove its row "
              "from the schema_migrations table");
}

// After a successful load the registrations are used up; a later load only reopens.
TEST_F(SqlMigrations, SecondLoadAnswersTheUrlWithoutMigrating) {
    SqlStore store(options(program_migrations()));
    ASSERT_TRUE(store.load(url).ok);
    // After close, loading the same URL again succeeds, and the recorded count stays at one row
    // per migration.
    ASSERT_TRUE(store.close(url).ok);
    Answer again = store.load(url);
    ASSERT_TRUE(again.ok) << again.text;
    EXPECT_EQ(select(store, "SELECT count(*) AS n FROM schema_migrations"),
              (Json{{{"n", migration_count}}}));
    // A URL that was never loaded cannot be closed and answers the same not-loaded text as a
    // statement would.
    EXPECT_EQ(store.close(std::string("sqlite:other.db")).text,
              "database sqlite:other.db not loaded");
}

TEST_F(SqlMigrations, DataFolderThatCannotBeCreatedFailsTheLoad) {
    // A regular file stands where the data home should be, so creating the app folder under it
    // fails with "Not a directory".
    std::ofstream(root / "file") << "x";
    setenv("XDG_DATA_HOME", (root / "file").c_str(), 1);
    SqlStore store(options(program_migrations()));
    Answer loaded = store.load(url);
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.text, "Could not create the data folder " + (root / "file").string() +
                               "/com.zentally.app: Not a directory");
}

TEST_F(SqlMigrations, FileThatCannotBeOpenedAnswersTheDatabasesText) {
    // A directory at the database path makes SQLite fail to open the file, with code 14.
    fs::create_directories(db_file());
    SqlStore store(options(program_migrations()));
    Answer loaded = store.load(url);
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.text, "error returned from database: (code: 14) unable to open database file");
}

}  // namespace
}  // namespace zt::platform::sql::testing
