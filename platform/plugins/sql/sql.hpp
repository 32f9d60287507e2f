#pragma once
// The SQL plugin: SQLite databases named by URL ("sqlite:<file>", the file in the application's
// data folder; an absolute name, or one with a ".." part, is refused so that no address reaches
// outside it), each with a pool of connections, and the migrations registered for a URL, which
// the first successful load applies and checks.
//
// Commands: "load" {db} answers the URL; "execute" {db, query, values} answers
// [rows affected, last insert id]; "select" {db, query, values} answers the rows as objects keyed
// by column name; "read_only" {db} answers null, or the sentence that every save of a database
// that cannot be written answers; "close" {db?} answers true. `$n` in a statement takes the n-th
// value.
//
// A database file that exists in a folder (or as a file) the user may not write is opened
// read-only: what it holds is read, every execute fails with `read_only_text`, and a migration
// still to be applied fails the load, since it cannot be written.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/router.hpp"

namespace zt::platform::sql {

struct Migration {
    std::int64_t version;
    std::string description;
    std::string sql;  // compared by its SHA-384 digest with what the database recorded
};

struct SqlOptions {
    std::string identifier;                                    // names the data folder
    std::map<std::string, std::vector<Migration>> migrations;  // by database URL
};

// The name of the table that records applied migrations.
inline constexpr std::string_view migrations_table = "schema_migrations";

inline constexpr int max_connections = 10;
inline constexpr int busy_timeout_ms = 5000;

// The plugin's state; every member may be called from any thread.
class SqlStore {
public:
    explicit SqlStore(SqlOptions options);
    ~SqlStore();
    SqlStore(const SqlStore&) = delete;
    SqlStore& operator=(const SqlStore&) = delete;

    Answer load(const std::string& url);
    Answer execute(const std::string& url, const std::string& query, const Json& values);
    Answer select(const std::string& url, const std::string& query, const Json& values);
    Answer read_only(const std::string& url);
    Answer close(const std::optional<std::string>& url);  // nothing closes every database
    void close_all();

private:
    struct State;
    std::unique_ptr<State> state_;
};

Plugin make_sql_plugin(SqlOptions options);

// The sentences of a database that cannot be written, naming the folder that holds it: every
// save of it, and the banner of the page, say `read_only_text`.
std::string read_only_text(const std::filesystem::path& folder);
std::string read_only_needs_migrating_text(const std::filesystem::path& folder);
std::string read_only_unreadable_text(const std::filesystem::path& folder);

// The 48 bytes of the SHA-384 digest.
std::string sha384(std::string_view bytes);
std::string to_hex(std::string_view bytes);

}  // namespace zt::platform::sql
