// A child zentally-headless saving as fast as it can is killed with SIGKILL at random moments,
// during its first load included; every save it answered must be there when the file reopens.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "../platform/sql_support.hpp"
#include "child_process.hpp"

namespace zt::testing {
namespace {

namespace fs = std::filesystem;

// The load request with id 0. Every child is sent it first, and the reader expects its exact
// answer as the first line.
const char* const load = R"({"id":0,"cmd":"plugin:sql|load","args":{"db":"sqlite:sku_costs.db"}})";

// Pieces joined by appending (GCC 12 warns falsely on chains of literal + string).
std::string join(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view piece : pieces) out.append(piece);
    return out;
}

// Key for save n of a round, e.g. round 2, save 7 gives "r2-7". The round number keeps keys
// distinct across rounds that reuse one database file.
std::string key(int round, int n) {
    return join({"r", std::to_string(round), "-", std::to_string(n)});
}

// Even n upserts a sku_costs row keyed by the given text. Odd n upserts a reports row with that
// text as period_key and a 2000-character payload, so both tables are written. n is also the
// request id the reader matches answers to.
std::string save_request(int n, const std::string& sku) {
    const std::string id = std::to_string(n);
    if (n % 2 == 0) {
        return join(
            {R"({"id":)", id,
             R"(,"cmd":"plugin:sql|execute","args":{"db":"sqlite:sku_costs.db","query":"INSERT INTO sku_costs (workspace_id, sku, cost_price, gst_percent, packing_cost, other_cost, updated_at) VALUES ($1, $2, $3, $4, $5, $6, datetime('now')) ON CONFLICT(workspace_id, sku) DO UPDATE SET cost_price = $3","values":[1,")",
             sku, R"(",10.5,18,1,0]}})"});
    }
    return join(
        {R"({"id":)", id,
         R"(,"cmd":"plugin:sql|execute","args":{"db":"sqlite:sku_costs.db","query":"INSERT INTO reports (workspace_id, marketplace, period_key, label, payload, saved_at) VALUES ($1, $2, $3, $4, $5, strftime('%Y-%m-%dT%H:%M:%SZ', 'now')) ON CONFLICT(workspace_id, marketplace, period_key) DO UPDATE SET label = $4, payload = $5","values":[1,"amazon",")",
         sku, R"(","label",")", std::string(2000, 'p'), R"("]}})"});
}

// opened stays false when the file cannot be opened. integrity joins every row of the integrity
// check, so a sound file gives exactly "ok".
struct Stored {
    bool opened = false;
    std::string integrity;
    std::set<std::string> keys;  // SKUs and period keys
};

// Opening without SQLITE_OPEN_CREATE means a missing file leaves opened false instead of creating
// an empty database.
Stored read_back(const fs::path& file) {
    Stored stored;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here too.
        sqlite3_close(db);
        return stored;
    }
    stored.opened = true;
    auto each_row = [&](const char* sql, auto&& on_row) {
        sqlite3_stmt* stmt = nullptr;
        // A statement that fails to prepare, such as one on a missing table, yields no rows, so
        // its keys are simply absent from the result.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            on_row(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
    };
    each_row("PRAGMA integrity_check", [&](const char* text) { stored.integrity += text; });
    each_row("SELECT sku FROM sku_costs", [&](const char* k) { stored.keys.insert(k); });
    each_row("SELECT period_key FROM reports", [&](const char* k) { stored.keys.insert(k); });
    sqlite3_close(db);
    return stored;
}

// Round count from ZT_DURABILITY_ROUNDS, 24 when unset. Text atoi cannot read gives 0, which runs
// no kill rounds.
int rounds() {
    const char* env = std::getenv("ZT_DURABILITY_ROUNDS");
    return env ? std::atoi(env) : 24;
}

TEST(HeadlessDurability, AnsweredSavesSurviveSigkill) {
    // A write to a killed child's pipe then fails with an error instead of ending the test
    // process.
    signal(SIGPIPE, SIG_IGN);
    std::string tmpl = (fs::temp_directory_path() / "zt-durable-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, hence the mutable string buffer.
    fs::path root = mkdtemp(tmpl.data());
    fs::path file = root / "com.zentally.app" / "sku_costs.db";
    // A fresh seed each run, put in the trace so a failing run's kill timings can be replayed.
    unsigned seed = std::random_device{}();
    SCOPED_TRACE(join({"seed ", std::to_string(seed)}));
    std::mt19937 random(seed);

    // Kept across rounds: each round reopens the same file, so every key answered in earlier
    // rounds must still be there.
    std::set<std::string> answered;
    int saves_answered = 0;
    for (int round = 0; round < rounds(); ++round) {
        SCOPED_TRACE(join({"round ", std::to_string(round)}));
        Child child(root.string());
        // A third of the rounds die anywhere from start-up on, the first load included; the
        // others while saving, counted from the load's answer so a slow start-up still saves.
        bool early = round % 3 == 0;
        // Early rounds kill 0 to 20 ms after the killer starts; the others 0 to 100 ms after the
        // load's answer.
        auto kill_after = std::chrono::microseconds(
            early ? std::uniform_int_distribution<int>(0, 20000)(random)
                  : std::uniform_int_distribution<int>(0, 100000)(random));
        std::atomic<bool> stop{false};
        std::atomic<bool> loaded{false};
        // Sends the load, then saves with ids 1, 2, 3 and on without waiting for answers, until
        // stop is set or a send fails once the child is dead.
        std::thread writer([&] {
            if (!child.send(load)) return;
            for (int n = 1; !stop; ++n) {
                if (!child.send(save_request(n, key(round, n)))) return;
            }
        });
        std::thread killer([&] {
            // Non-early rounds wait for the load's answer, or for stop if reading ended first.
            while (!early && !loaded && !stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::this_thread::sleep_for(kill_after);
            child.kill_hard();
        });

        std::string line;
        std::string wrong;  // an answer out of place; checked once the threads are joined
        int last_id = 0;
        // Reading ends when the killed child's output closes or an answer is out of place.
        while (wrong.empty() && child.read_line(line)) {
            if (!loaded) {
                if (line != R"({"id":0,"ok":true,"value":"sqlite:sku_costs.db"})") wrong = line;
                loaded = true;
                continue;
            }
            // Answers must arrive in id order and each be ok: the k-th answer after the load's
            // belongs to save k.
            ++last_id;
            if (line.rfind(join({"{\"id\":", std::to_string(last_id), ",\"ok\":true,"}), 0) != 0) {
                wrong = line;
                break;
            }
            // Only saves whose ok answer was read count; saves sent but not answered may or may
            // not be on disk.
            answered.insert(key(round, last_id));
            ++saves_answered;
        }
        // Set before joining, so the writer's loop and the killer's wait both end even if reading
        // stopped on a wrong line.
        stop = true;
        child.kill_hard();
        killer.join();
        writer.join();
        ASSERT_EQ(wrong, "");
        // The child must have ended by SIGKILL, not by exiting on its own.
        EXPECT_EQ(child.wait(), -SIGKILL);

        if (!fs::exists(file)) continue;  // killed before the first load created it
        Stored stored = read_back(file);
        ASSERT_TRUE(stored.opened);
        ASSERT_EQ(stored.integrity, "ok");
        // Checks every key answered in this and all earlier rounds.
        for (const std::string& key : answered) {
            ASSERT_TRUE(stored.keys.contains(key)) << key << " was answered but is missing";
        }
    }
    // The file still loads through the program, migrations checked.
    Child last(root.string());
    ASSERT_TRUE(last.send(load));
    last.close_input();
    std::string line;
    ASSERT_TRUE(last.read_line(line));
    EXPECT_EQ(line, R"({"id":0,"ok":true,"value":"sqlite:sku_costs.db"})");
    EXPECT_EQ(last.wait(), 0);
    // Fails if no round ever got a save answered, in which case the key checks above would have
    // tested nothing.
    EXPECT_GT(saves_answered, 0);
    RecordProperty("saves_answered", saves_answered);
    fs::remove_all(root);
}

// A connection left inside a transaction goes back to the pool rolled back, so the save answered
// after it is on disk when the host is killed.
TEST(HeadlessDurability, SaveAfterAnOpenTransactionSurvivesSigkill) {
    signal(SIGPIPE, SIG_IGN);
    struct Case {
        // left_open is the SQL of one execute that leaves a transaction open; answered_ok says
        // whether that execute is answered ok.
        std::string left_open;
        bool answered_ok;
    };
    // The second case's execute is expected to fail, and its first insert, 'gone', must not reach
    // the file.
    const std::vector<Case> cases{
        {"BEGIN", true},
        {"BEGIN; INSERT INTO sku_costs (workspace_id, sku) VALUES (1, 'gone'); "
         "INSERT INTO sku_costs (workspace_id, sku) VALUES (99, 'no such workspace')",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left_open);
        std::string tmpl = (fs::temp_directory_path() / "zt-durable-XXXXXX").string();
        fs::path root = mkdtemp(tmpl.data());
        Child child(root.string());
        ASSERT_TRUE(child.send(load));
        ASSERT_TRUE(child.send(join(
            {R"({"id":1,"cmd":"plugin:sql|execute","args":{"db":"sqlite:sku_costs.db","query":")",
             c.left_open, R"(","values":[]}})"})));
        // Id 2 is even and id 3 odd, so one save lands in sku_costs and one in reports.
        ASSERT_TRUE(child.send(save_request(2, "kept")));
        ASSERT_TRUE(child.send(save_request(3, "kept-too")));
        std::string line;
        ASSERT_TRUE(child.read_line(line));
        ASSERT_EQ(line, R"({"id":0,"ok":true,"value":"sqlite:sku_costs.db"})");
        ASSERT_TRUE(child.read_line(line));
        EXPECT_EQ(line.rfind(c.answered_ok ? R"({"id":1,"ok":true)" : R"({"id":1,"ok":false)", 0),
                  0u)
            << line;
        for (const char* id : {"2", "3"}) {
            ASSERT_TRUE(child.read_line(line));
            ASSERT_EQ(line.rfind(join({R"({"id":)", id, R"(,"ok":true)"}), 0), 0u) << line;
        }
        // Killed only after both saves were answered, so both must survive.
        child.kill_hard();
        EXPECT_EQ(child.wait(), -SIGKILL);

        Stored stored = read_back(root / "com.zentally.app" / "sku_costs.db");
        ASSERT_TRUE(stored.opened);
        EXPECT_EQ(stored.integrity, "ok");
        // An exact set: "gone" absent shows the open transaction did not commit.
        EXPECT_EQ(stored.keys, (std::set<std::string>{"kept", "kept-too"}));
        fs::remove_all(root);
    }
}

// Several programs opening one new database at the same moment all load it, and its migrations
// run once.
TEST(HeadlessDurability, HostsLoadingANewDatabaseAtOnceAllSucceed) {
    signal(SIGPIPE, SIG_IGN);
    constexpr int hosts = 3;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(join({"round ", std::to_string(round)}));
        std::string tmpl = (fs::temp_directory_path() / "zt-shared-XXXXXX").string();
        fs::path root = mkdtemp(tmpl.data());
        std::vector<std::unique_ptr<Child>> children;
        std::string line;
        // Every host is up and answering before any of them loads.
        for (int n = 0; n < hosts; ++n) {
            children.push_back(std::make_unique<Child>(root.string()));
            // A version request as a readiness probe; its reply is read and discarded.
            ASSERT_TRUE(children.back()->send(R"({"id":0,"cmd":"plugin:app|version"})"));
            ASSERT_TRUE(children.back()->read_line(line));
        }
        // All loads are sent before any answer is read, so the hosts open the new file at nearly
        // the same moment.
        for (auto& child : children) ASSERT_TRUE(child->send(load));
        for (auto& child : children) {
            ASSERT_TRUE(child->read_line(line));
            EXPECT_EQ(line, R"({"id":0,"ok":true,"value":"sqlite:sku_costs.db"})");
            // Closing input lets the host exit, with status 0 expected.
            child->close_input();
            EXPECT_EQ(child->wait(), 0);
        }
        sqlite3* db = nullptr;
        fs::path file = root / "com.zentally.app" / "sku_costs.db";
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        std::string counts;
        // One row, "versions / workspace count", built from both tables.
        sqlite3_exec(
            db,
            "SELECT (SELECT group_concat(version) FROM schema_migrations) || ' / ' || "
            "(SELECT count(*) FROM workspaces)",
            [](void* out, int, char** row, char**) {
                *static_cast<std::string*>(out) = row[0] ? row[0] : "";
                return 0;
            },
            &counts, nullptr);
        sqlite3_close(db);
        // Matching applied_versions() with exactly one workspaces row shows each migration was
        // recorded once and no host added a second workspace row.
        EXPECT_EQ(counts, platform::sql::testing::applied_versions() + " / 1");
        fs::remove_all(root);
    }
}

}  // namespace
}  // namespace zt::testing
