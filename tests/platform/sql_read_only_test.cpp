// A data folder that cannot be written, after a session that saved into it: the saved rows are
// read, every save answers the one read-only sentence, and a migration that would be needed
// fails the load in plain words. The folder is made read-only with its modes, as a seller's
// would be; a test run as root first gives up the capabilities that pass over them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "../lib/child_process.hpp"
#include "platform/plugins/sql/sql.hpp"
#include "sql_support.hpp"

namespace zt::platform::sql::testing {
namespace {

const char* const save_cost =
    "INSERT INTO sku_costs (workspace_id, sku, cost_price, gst_percent, packing_cost, "
    "other_cost, updated_at) VALUES (1, $1, $2, 18, 5, 0, datetime('now'))";
const char* const saved_costs = "SELECT sku, cost_price FROM sku_costs ORDER BY sku";

class SqlReadOnly : public ScratchData {
protected:
    void TearDown() override {
        // Writable again, so that the scratch folder can be removed.
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        }
        ScratchData::TearDown();
    }

    // A session that saves `sku` and closes as the program does when its window closes.
    void saved_session(const std::string& sku, std::size_t up_to = migration_count) {
        SqlStore store(options(program_migrations(up_to)));
        ASSERT_TRUE(store.load(url).ok);
        ASSERT_TRUE(store.execute(url, save_cost, Json::array({sku, 180})).ok);
    }

    // A session that saves `sku` and ends without closing the database, as a crash or a kill
    // does: the save is in the write-ahead log, beside the file, and not yet in it.
    void crashed_session(const std::string& sku) {
        std::string ended = zt::testing::run_in_child([&] {
            SqlStore store(options(program_migrations()));
            if (!store.load(url).ok) return std::string("no load");
            if (!store.execute(url, save_cost, Json::array({sku, 95.5})).ok)
                return std::string("no save");
            _exit(0);
        });
        ASSERT_EQ(ended, "");
        ASSERT_TRUE(fs::exists(db_file().string() + "-wal"));
        ASSERT_TRUE(fs::exists(db_file().string() + "-shm"));
    }

    // What a fresh program answers on the folder as it is now, in a child that meets the file
    // modes: the load, then (when it loaded) read_only, the saved costs and a save.
    Json later_session() {
        std::string answers = zt::testing::run_in_child([] {
            zt::testing::meet_file_modes();
            SqlStore store(options(program_migrations()));
            auto pair = [](const Answer& a) {
                return Json{{"ok", a.ok}, {"text", a.ok ? Json::parse(a.text) : Json(a.text)}};
            };
            Json out = Json::object();
            Answer loaded = store.load(url);
            out["load"] = pair(loaded);
            if (loaded.ok) {
                out["read_only"] = pair(store.read_only(url));
                out["costs"] = pair(store.select(url, saved_costs, Json::array()));
                out["save"] = pair(store.execute(url, save_cost, Json::array({"NEW-1", 10})));
            }
            return out.dump();
        });
        return Json::parse(answers, nullptr, false);
    }

    std::string read_only_sentence() const {
        return "The data folder " + folder().string() +
               " is read-only, so nothing can be saved. To save again, make the folder and the "
               "files in it writable, then restart the app.";
    }
};

TEST_F(SqlReadOnly, SavedRowsAreReadAndEverySaveAnswersThePlainSentence) {
    struct Case {
        const char* name;
        bool crashed;  // the last session left its log and index beside the file
        mode_t folder_mode;
        mode_t file_mode;  // of the file and its companions
        Json costs;
    };
    const Json after_close = Json::parse(R"([{"sku":"KT-STEEL-1L","cost_price":180.0}])");
    const Json after_crash = Json::parse(
        R"([{"sku":"BT-FACEWSH","cost_price":95.5},{"sku":"KT-STEEL-1L","cost_price":180.0}])");
    const Case cases[] = {
        {"closed, read-only folder", false, 0555, 0644, after_close},
        {"closed, read-only folder and file", false, 0555, 0444, after_close},
        {"closed, read-only file only", false, 0755, 0444, after_close},
        {"crashed, read-only folder", true, 0555, 0644, after_crash},
        {"crashed, read-only folder and files", true, 0555, 0444, after_crash},
        {"crashed, read-only files only", true, 0755, 0444, after_crash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        saved_session("KT-STEEL-1L");
        if (c.crashed) crashed_session("BT-FACEWSH");
        for (const auto& entry : fs::directory_iterator(folder())) {
            chmod(entry.path().c_str(), c.file_mode);
        }
        chmod(folder().c_str(), c.folder_mode);
        const std::string before = read_bytes(db_file());

        Json later = later_session();
        ASSERT_EQ(later["load"], (Json{{"ok", true}, {"text", url}}));
        EXPECT_EQ(later["read_only"], (Json{{"ok", true}, {"text", read_only_sentence()}}));
        EXPECT_EQ(later["costs"], (Json{{"ok", true}, {"text", c.costs}}));
        EXPECT_EQ(later["save"], (Json{{"ok", false}, {"text", read_only_sentence()}}));
        EXPECT_EQ(read_bytes(db_file()), before);
    }
}

TEST_F(SqlReadOnly, AWritableFolderTakesSavesAndSaysSo) {
    saved_session("KT-STEEL-1L");
    Json later = later_session();
    EXPECT_EQ(later["read_only"], (Json{{"ok", true}, {"text", nullptr}}));
    EXPECT_EQ(later["save"]["ok"], true);
}

TEST_F(SqlReadOnly, WhatCannotBeReadOrMigratedFailsTheLoadInPlainWords) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string error;  // after "The data folder {folder}", or whole when it names none
    };
    const Case cases[] = {
        {"no database yet", [&] { fs::create_directories(folder()); },
         " is read-only, so nothing can be saved. To save again, make the folder and the files "
         "in it writable, then restart the app."},
        {"a database of an older version, which would need migrating",
         [&] { saved_session("KT-STEEL-1L", migration_count - 1); },
         " is read-only, so the saved data in it cannot be brought up to date for this version "
         "of the app, and cannot be shown. Make the folder and the files in it writable, then "
         "restart the app."},
        {"a log whose index is gone",
         [&] {
             saved_session("KT-STEEL-1L");
             crashed_session("BT-FACEWSH");
             fs::remove(db_file().string() + "-shm");
         },
         " is read-only, and the saved data in it cannot be read without writing to the folder. "
         "Make the folder and the files in it writable, then restart the app."},
        {"a database of a newer version",
         [&] {
             saved_session("KT-STEEL-1L");
             SqlStore newer(options(program_migrations()));
             ASSERT_TRUE(newer.load(url).ok);
             ASSERT_TRUE(newer
                             .execute(url,
                                      "INSERT INTO schema_migrations (version, description, "
                                      "success, checksum, execution_time) VALUES ($1, 'later', "
                                      "TRUE, x'00', 1)",
                                      Json::array({latest_version() + 1}))
                             .ok);
         },
         "migration " + std::to_string(latest_version() + 1) +
             " was previously applied but is missing in the resolved migrations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.make();
        chmod(folder().c_str(), 0555);
        const std::string error =
            c.error.starts_with(' ') ? "The data folder " + folder().string() + c.error : c.error;
        EXPECT_EQ(later_session()["load"], (Json{{"ok", false}, {"text", error}}));
    }
}

}  // namespace
}  // namespace zt::platform::sql::testing
