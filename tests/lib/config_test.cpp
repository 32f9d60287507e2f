/*
 * Tests the configuration and migrations built into the program. One migration test pins each .sql
 * file's size and SHA-384 in a table and compares each file with program_migrations(). The other
 * checks that the folder's versions run 1, 2, 3 with no gap and that every file is embedded as
 * read. The config tests build the configuration from program_config_json() and check its
 * identity, window and updater fields. They also call the app plugin's version command and send
 * command names through a Router, so that its permission list alone decides which are allowed.
 */
#include "platform/config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/sql_support.hpp"
#include "lib/program_setup.hpp"
#include "platform/plugins/sql/sql.hpp"

namespace zt {
namespace {

namespace fs = std::filesystem;
using platform::sql::testing::read_bytes;

// Read from the source tree, so these tests see the files as checked out.
const fs::path migrations_folder = fs::path(ZT_SOURCE_DIR) / "config" / "migrations";

// One expected migration: its version, file name, size in bytes and SHA-384 of those bytes as hex,
// split over two literals.
struct MigrationText {
    std::int64_t version;
    const char* file;
    std::size_t bytes;
    const char* sha384;
};

// Listed in version order, which must also be the order program_migrations() returns, because
// entries are matched by index.
const MigrationText migration_texts[] = {
    {1, "0001_create_sku_costs_table.sql", 144,
     "71a1d3260afbb903b6afbb0263f74db2e393c85066e78422"
     "6c5bf816c4f1b5e25b7fb634199fdf7da749c721652033f0"},
    {2, "0002_create_reports_table.sql", 327,
     "0595835c18af909ae024904b4337b88c8322c5150c9c9b93"
     "b833dd9d4331eda2e9063c12b2c4b980e566d70560de98c8"},
    {3, "0003_add_sku_cost_components.sql", 245,
     "88fb466da6f317a57cff02f1bf9795a0273c85c1ccac4750"
     "556278911462fedcf58bcd44b1252d9a31af593063489a66"},
    {4, "0004_create_workspaces_table.sql", 465,
     "bbbf6a6acd86768fb2b3ca2c8248daceddbf7134f716f1c4"
     "4db1aee21a4b8f0415e4f56568e33c089a6ba59e19fbb31f"},
    {5, "0005_scope_data_to_workspace.sql", 1630,
     "2052765eeb27dd78d7b167e9143c9e8b036ea339d10b1442"
     "3a8c38ce02b902a202544ad94ea646fba039d36dd8e4b084"},
    {6, "0006_index_saved_reports_by_time.sql", 110,
     "88cdb43e63782883acde1509007d7e78a9f97134d2a91a60"
     "029547a55a1dd097c88d50c3b57dafbed3f53b72d526def5"},
};

// The one deliberate pin of the migration texts: a checkout that turned line endings or added a
// final line break would make every existing database refuse to open. A new migration adds its
// line here; an applied one never changes.
TEST(BuiltinMigrations, TextsAreByteExactOnDiskAndInTheProgram) {
    auto embedded = program_migrations();
    // A count mismatch is reported without stopping, so each listed file is still checked. The
    // ASSERT_LT inside the loop stops before it indexes past the embedded list.
    EXPECT_EQ(embedded.size(), std::size(migration_texts));
    for (std::size_t i = 0; i < std::size(migration_texts); ++i) {
        const MigrationText& m = migration_texts[i];
        SCOPED_TRACE(m.file);
        std::string on_disk = read_bytes(migrations_folder / m.file);
        EXPECT_EQ(on_disk.size(), m.bytes);
        EXPECT_EQ(platform::sql::to_hex(platform::sql::sha384(on_disk)), m.sha384);
        ASSERT_LT(i, embedded.size()) << "the program does not embed " << m.file;
        EXPECT_EQ(embedded[i].version, m.version);
        const std::string file = m.file;
        // The embedded description is the file name after its first underscore, without .sql:
        // 0002_create_reports_table.sql gives create_reports_table.
        EXPECT_EQ(file.substr(file.find('_') + 1), embedded[i].description + ".sql");
        // Bytes must match exactly, so a changed line ending in either copy fails.
        EXPECT_EQ(embedded[i].sql, on_disk);
    }
}

// The folder holds versions 1, 2, 3, … with no gap, each file holds statements, and the program
// embeds exactly these files: a migration file that went missing or was left empty fails here.
TEST(BuiltinMigrations, EveryVersionHasItsFileWithStatementsAndTheProgramEmbedsThem) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(migrations_folder)) {
        if (entry.path().extension() == ".sql") files.push_back(entry.path());
    }
    // The sort is by text, so version order needs the digits padded to one width. 0010 sorts after
    // 0009, while 10 would sort before 2 and fail the version check.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no migration in " << migrations_folder;

    auto embedded = program_migrations();
    // Running to the longer of the two lists makes both a file the program lacks and an embedded
    // migration without a file fail.
    for (std::size_t i = 0; i < std::max(files.size(), embedded.size()); ++i) {
        const std::int64_t version = static_cast<std::int64_t>(i) + 1;
        SCOPED_TRACE(version);
        ASSERT_LT(i, files.size()) << "the program embeds migration " << embedded[i].version
                                   << " but the folder has no file for it: configure again";
        const std::string file = files[i].filename().string();
        // <version>_<description>.sql, the version in digits
        const std::size_t cut = file.find('_');
        const std::string digits = file.substr(0, cut);
        // Strips the underscore and the four characters of .sql. With no underscore the
        // description is empty, and the assertion below rejects the name.
        const std::string description =
            cut == std::string::npos ? "" : file.substr(cut + 1, file.size() - cut - 1 - 4);
        ASSERT_TRUE(cut != std::string::npos && !digits.empty() && !description.empty() &&
                    std::all_of(digits.begin(), digits.end(),
                                [](unsigned char c) { return std::isdigit(c) != 0; }))
            << file << " is not named <version>_<description>.sql";
        // With a gap, the next file's number shows up here: with files 1, 2 and 4, the third file
        // gives 4 where 3 is due.
        ASSERT_EQ(std::stoll(digits), version)
            << "the file of migration " << version << " is missing: the next file is " << file;
        const std::string text = read_bytes(files[i]);
        // Any character that is not white space counts as content, so a file of only blank lines
        // fails.
        EXPECT_TRUE(std::any_of(text.begin(), text.end(),
                                [](unsigned char c) { return std::isspace(c) == 0; }))
            << file << " is empty";
        ASSERT_LT(i, embedded.size()) << file << " is not in the program: configure again";
        EXPECT_EQ(embedded[i].version, version);
        EXPECT_EQ(embedded[i].description, description);
        EXPECT_EQ(embedded[i].sql, text);
    }
}

TEST(BuiltinConfig, HoldsTheProgramsIdentityWindowAndUpdater) {
    platform::Result<platform::AppConfig> built = platform::build_config(program_config_json());
    ASSERT_TRUE(built.ok()) << built.error();
    const platform::AppConfig& c = *built;
    EXPECT_EQ(c.product_name, "Zentally");
    EXPECT_EQ(c.identifier, "com.zentally.app");
    EXPECT_EQ(c.version, "3.10.1");
    EXPECT_EQ(c.description, "Offline net-profit calculator for Indian marketplace sellers");
    ASSERT_EQ(c.windows.size(), 1u);
    const platform::WindowConfig& w = c.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Zentally");
    EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1440, 900));
    EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(1024, 680));
    EXPECT_TRUE(w.center);
    // The configuration sets no content security policy.
    EXPECT_FALSE(c.csp.has_value());

    ASSERT_EQ(c.updater.endpoints.size(), 1u);
    const std::string& endpoint = c.updater.endpoints[0];
    EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
    EXPECT_TRUE(endpoint.ends_with("/updates/latest.json")) << endpoint;
    // Only the key's length is pinned, not its text.
    EXPECT_EQ(c.updater.pubkey.size(), 152u);
    EXPECT_EQ(c.updater.install_mode, "passive");
    // Nothing of the SQL plugin is configured, so nothing opens a database at start-up.
    EXPECT_FALSE(c.plugins.contains("sql"));
}

TEST(BuiltinConfig, AppPluginAnswersTheVersion) {
    platform::Result<platform::AppConfig> built = platform::build_config(program_config_json());
    ASSERT_TRUE(built.ok());
    platform::Plugin app = platform::make_app_plugin(*built);
    ASSERT_FALSE(app.commands.empty());
    EXPECT_EQ(app.commands[0].name, "version");
    platform::Request request{"plugin:app|version"};
    // Runs posted work at once and drops events and channel messages, which is enough for a
    // command that only answers.
    struct NoHost : platform::Host {
        void post_to_main(std::function<void()> t) override { t(); }
        void emit(const std::string&, const platform::Json&) override {}
        void send_channel(std::uint64_t, const platform::Json&) override {}
    } host;
    platform::Json scope;
    platform::Answer a = app.commands[0].fn(platform::Call{request, scope, host});
    EXPECT_TRUE(a.ok);
    // The answer text is JSON, so the version comes back quoted.
    EXPECT_EQ(a.text, "\"3.10.1\"");
}

TEST(BuiltinConfig, BrokenTextIsAnError) {
    EXPECT_FALSE(platform::build_config("{").ok());
    // rfind from position 0 tests that the message starts with "configuration: ". A configuration
    // holding only productName fails to build.
    EXPECT_EQ(platform::build_config(R"({"productName": "Z"})").error().rfind("configuration: ", 0),
              0u);
}

// The page's permission list, through the router, against plugins that accept every name.
TEST(PermissionList, AllowsThePagesCommandsAndRefusesTheRest) {
    platform::Result<platform::AppConfig> built = platform::build_config(program_config_json());
    ASSERT_TRUE(built.ok());
    struct Inline : platform::Host {
        void post_to_main(std::function<void()> t) override { t(); }
        void emit(const std::string&, const platform::Json&) override {}
        void send_channel(std::uint64_t, const platform::Json&) override {}
    } host;
    platform::Router router(built->acl, host, 1);
    // Every plugin is given every command name, each answering success. An allowed call therefore
    // succeeds, and a refused one can only have been refused by the permission list.
    for (const char* plugin : {"app", "event", "sql", "dialog", "opener", "updater", "process",
                               "fs", "shell", "window"}) {
        platform::Plugin p{plugin, {}, {}};
        for (const char* command : {"version",
                                    "listen",
                                    "unlisten",
                                    "load",
                                    "execute",
                                    "select",
                                    "read_only",
                                    "close",
                                    "open",
                                    "save",
                                    "message",
                                    "ask",
                                    "open_url",
                                    "open_path",
                                    "reveal_item_in_dir",
                                    "check",
                                    "download",
                                    "install",
                                    "download_and_install",
                                    "restart",
                                    "exit",
                                    "read_text_file",
                                    "execute",
                                    "spawn",
                                    "close"}) {
            p.commands.push_back({command,
                                  [](const platform::Call&) { return platform::answer_value("1"); },
                                  platform::Runs::main_thread});
        }
        router.add_plugin(std::move(p));
    }
    const char* allowed[] = {
        "plugin:app|version",
        "plugin:event|listen",
        "plugin:event|unlisten",
        "plugin:sql|load",
        "plugin:sql|execute",
        "plugin:sql|select",
        "plugin:sql|read_only",
        "plugin:sql|close",
        "plugin:dialog|open",
        "plugin:dialog|save",
        "plugin:dialog|message",
        "plugin:opener|open_url",
        "plugin:opener|reveal_item_in_dir",
        "plugin:updater|check",
        "plugin:updater|download",
        "plugin:updater|install",
        "plugin:updater|download_and_install",
        "plugin:process|restart",
    };
    // Matching is exact: a change of case in the command or plugin, a trailing space, an empty
    // command and an empty plugin name are all refused.
    const char* refused[] = {
        "plugin:process|exit",      "plugin:dialog|ask",    "plugin:opener|open_path",
        "plugin:fs|read_text_file", "plugin:shell|execute", "plugin:shell|spawn",
        "plugin:window|close",      "plugin:sql|Load",      "plugin:sql|load ",
        "plugin:SQL|load",          "plugin:sql|",          "plugin:",
    };
    auto call = [&](const char* name) {
        platform::Answer answer;
        router.invoke(platform::Request{name}, [&](platform::Answer a) { answer = std::move(a); });
        return answer;
    };
    for (const char* name : allowed) {
        SCOPED_TRACE(name);
        platform::Answer a = call(name);
        EXPECT_TRUE(a.ok) << a.text;
    }
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        platform::Answer a = call(name);
        EXPECT_FALSE(a.ok);
        // The refusal text quotes the request name as it was sent.
        EXPECT_EQ(a.text, "Command " + std::string(name) + " not allowed by ACL");
    }
    // The opener's address rule travels with its permission, for the plugin to apply.
    const platform::Permission* open_url = built->acl.find("plugin:opener|open_url");
    ASSERT_NE(open_url, nullptr);
    EXPECT_EQ(open_url->scope["urlPrefixes"],
              (platform::Json{"mailto:", "tel:", "http://", "https://"}));
}

}  // namespace
}  // namespace zt
