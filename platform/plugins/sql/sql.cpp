#include "platform/plugins/sql/sql.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/config.hpp"
#include "platform/plugins/sql/migrate.hpp"
#include "platform/plugins/sql/sqlite_util.hpp"
#include "platform/result.hpp"

namespace zt::platform::sql {
namespace {

using Clock = std::chrono::steady_clock;

// acquire waits at most this long in total for a free slot.
constexpr auto acquire_timeout = std::chrono::seconds(30);
// An idle connection unused for 10 minutes, or opened 30 minutes ago, is closed at the next
// acquire instead of reused.
constexpr auto idle_timeout = std::chrono::minutes(10);
constexpr auto max_lifetime = std::chrono::minutes(30);
constexpr std::string_view sqlite_scheme = "sqlite:";

std::string not_loaded(const std::string& url) {
    return "database " + url + " not loaded";
}

// Why the file a URL names would not be inside the data folder, or nothing: an absolute path
// replaces the folder, a ".." climbs out of it, and a NUL would cut the name short.
std::optional<std::string> outside_data_folder(std::string_view file) {
    if (file.starts_with('/')) return "an absolute path is not allowed";
    if (file.find('\0') != std::string_view::npos) return "the name holds a NUL character";
    // Walks each segment between slashes, including an empty one after a trailing slash: "a/../b"
    // is refused on its second segment, while "a/..b" passes because the segment is "..b".
    for (std::size_t start = 0; start <= file.size();) {
        std::size_t end = file.find('/', start);
        if (end == std::string_view::npos) end = file.size();
        if (file.substr(start, end - start) == "..") return "\"..\" is not allowed";
        start = end + 1;
    }
    return std::nullopt;
}

// How a pool opens its file. A read-only file whose write-ahead log holds nothing is opened
// as immutable: SQLite would otherwise need to create the log's index beside it, which a
// read-only folder does not allow, and with nothing in the log the file is the whole database.
enum class Access { read_write, read_only, immutable };

// Whether the user may not write `path` (a missing one is no refusal).
bool refuses_writing(const std::filesystem::path& path) {
    // AT_EACCESS checks with the effective user and group. A missing path fails with ENOENT, which
    // is not a refusal.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return false;
    return errno == EACCES || errno == EROFS || errno == EPERM;
}

std::uintmax_t size_or_zero(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A missing or unstatable file counts as empty.
    return ec ? 0 : size;
}

// A "file:" address of `path` for SQLite, with the bytes an address gives meaning escaped.
std::string file_uri(const std::filesystem::path& path, std::string_view query) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // Bytes outside the unreserved set are escaped, each byte of a multi-byte character on its
    // own, so '?', '#' or '%' in a name cannot change the URI: "my db" becomes "file:my%20db?".
    for (unsigned char c : path.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 15];
        }
    }
    uri += '?';
    uri += query;
    return uri;
}

struct Connection {
    sqlite3* db = nullptr;
    Clock::time_point opened;
    Clock::time_point last_used;
};

// Switching to write-ahead logging takes an exclusive lock for which SQLite does not wait while
// another program reads the new file at that moment, so the switch is tried again within the
// busy time-out.
Result<void> switch_to_wal(sqlite3* db) {
    // The deadline is fixed once, so the retries every 5 ms stop after one busy time-out in total.
    auto deadline = Clock::now() + std::chrono::milliseconds(busy_timeout_ms);
    for (;;) {
        Result<void> switched = exec_all(db, "PRAGMA journal_mode = WAL");
        // Masking the extended code down to its primary code counts every SQLITE_BUSY variant as
        // busy.
        if (switched || (sqlite3_errcode(db) & 0xff) != SQLITE_BUSY || Clock::now() >= deadline) {
            return switched;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Result<Connection> open_connection(const std::filesystem::path& path, Access access) {
    std::error_code ec;
    // A file this plugin creates (or finds empty) gets write-ahead-log journaling.
    bool fresh = access == Access::read_write &&
                 (!std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0);
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
    switch (access) {
        case Access::read_write:
            rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
            break;
        case Access::read_only:
            rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            break;
        case Access::immutable:
            rc = sqlite3_open_v2(file_uri(path, "immutable=1").c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
            break;
    }
    if (rc != SQLITE_OK) {
        // A failed open may still hand back a handle carrying the message, which must be closed
        // too; a null handle means SQLite could not allocate one.
        std::string error = db ? database_error(db) : "error returned from database: out of memory";
        sqlite3_close(db);
        return fail(error);
    }
    // Extended codes are needed by the masks that compare against SQLITE_BUSY, SQLITE_READONLY and
    // SQLITE_CANTOPEN.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busy_timeout_ms);
    // Foreign-key enforcement is a per-connection setting in SQLite, so each new connection turns
    // it on.
    Result<void> ready = exec_all(db, "PRAGMA foreign_keys = ON");
    if (ready && fresh) ready = switch_to_wal(db);
    if (!ready) {
        sqlite3_close(db);
        return std::move(ready).take_error();
    }
    auto now = Clock::now();
    return Connection{db, now, now};
}

// At most `max_connections` connections to one file, handed out one caller at a time.
class Pool {
public:
    // `read_only` is the answer to every save when the file cannot be written, else empty.
    Pool(std::filesystem::path path, Access access, std::string read_only)
        : path_(std::move(path)), access_(access), read_only_(std::move(read_only)) {}
    ~Pool() { close(); }

    const std::string& read_only() const { return read_only_; }

    // open_ counts idle and leased connections together. Idle ones are taken newest first and
    // stale ones closed on the way. A slot is reserved before the lock is dropped, so concurrent
    // acquires cannot pass max_connections while the file opens; a failed open gives the slot back
    // and wakes one waiter.
    Result<Connection> acquire() {
        std::unique_lock lock(mutex_);
        auto deadline = Clock::now() + acquire_timeout;
        for (;;) {
            if (closed_) return fail("the database pool is closed");
            while (!idle_.empty()) {
                Connection c = idle_.back();
                idle_.pop_back();
                auto now = Clock::now();
                if (now - c.last_used < idle_timeout && now - c.opened < max_lifetime) {
                    return c;
                }
                sqlite3_close(c.db);
                --open_;
            }
            if (open_ < max_connections) {
                ++open_;
                lock.unlock();
                Result<Connection> opened = open_connection(path_, access_);
                if (!opened) {
                    lock.lock();
                    --open_;
                    available_.notify_one();
                }
                return opened;
            }
            // Woken by release or close; the deadline is computed once, so repeated wake-ups never
            // extend the 30 seconds.
            if (available_.wait_until(lock, deadline) == std::cv_status::timeout) {
                return fail("pool timed out while waiting for an open connection");
            }
        }
    }

    void release(Connection c) {
        // A statement that began a transaction and failed, or a BEGIN without its COMMIT, must
        // not carry over: the next user's saves would be answered but never committed.
        if (!sqlite3_get_autocommit(c.db)) (void)exec_all(c.db, "ROLLBACK");
        // Checked after the rollback: a connection still inside a transaction is closed rather
        // than pooled.
        const bool reusable = sqlite3_get_autocommit(c.db) != 0;
        std::lock_guard lock(mutex_);
        if (closed_ || !reusable) {
            sqlite3_close(c.db);
            --open_;
        } else {
            c.last_used = Clock::now();
            idle_.push_back(c);
        }
        available_.notify_one();
    }

    // Connections in use are closed when they come back.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        for (Connection& c : idle_) {
            sqlite3_close(c.db);
            --open_;
        }
        idle_.clear();
        available_.notify_all();
    }

private:
    std::filesystem::path path_;
    Access access_;
    std::string read_only_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<Connection> idle_;
    int open_ = 0;
    bool closed_ = false;
};

// Holds the pool by shared_ptr so it outlives a lease even after close removes it from the store.
// It cannot be copied, so each connection is released exactly once.
class Lease {
public:
    Lease(std::shared_ptr<Pool> pool, Connection c) : pool_(std::move(pool)), c_(c) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_->release(c_); }
    sqlite3* db() const { return c_.db; }

private:
    std::shared_ptr<Pool> pool_;
    Connection c_;
};

}  // namespace

struct SqlStore::State {
    SqlOptions options;
    // mutex is held only briefly, so execute and select are not blocked while a slow load
    // migrates.
    std::mutex load_mutex;  // one load at a time, so that migrations never race each other
    std::mutex mutex;       // guards pools and options.migrations
    std::map<std::string, std::shared_ptr<Pool>> pools;

    // The shared_ptr copy keeps the pool alive after the lock is dropped, even if it is closed
    // concurrently.
    std::shared_ptr<Pool> find(const std::string& url) {
        std::lock_guard lock(mutex);
        auto found = pools.find(url);
        return found == pools.end() ? nullptr : found->second;
    }
};

SqlStore::SqlStore(SqlOptions options) : state_(std::make_unique<State>()) {
    state_->options = std::move(options);
}

SqlStore::~SqlStore() {
    close_all();
}

namespace {

// A connection is opened at once so that open errors and migrations surface during load;
// afterwards the lease returns it to the pool as idle. On a refusal the lease is destroyed after
// close, so its connection is closed rather than pooled.
Result<std::shared_ptr<Pool>> open_read_write(const std::filesystem::path& path,
                                              std::vector<Migration> pending, bool has_pending) {
    auto pool = std::make_shared<Pool>(path, Access::read_write, std::string());
    Result<Connection> opened = pool->acquire();
    if (!opened) return fail(opened.error());
    Lease lease(pool, *opened);
    if (has_pending) {
        if (Result<void> migrated = migrate(lease.db(), std::move(pending)); !migrated) {
            // A refused load opens nothing; the migrations stay for the next attempt.
            pool->close();
            return std::move(migrated).take_error();
        }
    }
    return pool;
}

// Reads what the file holds, which is all a folder or file the user may not write allows; the
// migrations are checked, and any still to be applied fail the load.
Result<std::shared_ptr<Pool>> open_read_only(const std::filesystem::path& path,
                                             const std::vector<Migration>& pending,
                                             bool has_pending) {
    const std::filesystem::path holder = path.parent_path();
    // Nothing was ever saved here, and nothing can be.
    if (size_or_zero(path) == 0) return fail(read_only_text(holder));
    std::filesystem::path log = path;
    log += "-wal";
    // "notes.db-wal" holding bytes needs a plain read-only open so SQLite reads the log; a missing
    // or empty log allows immutable.
    const Access access = size_or_zero(log) > 0 ? Access::read_only : Access::immutable;
    auto pool = std::make_shared<Pool>(path, access, read_only_text(holder));
    Result<Connection> opened = pool->acquire();
    if (!opened) return fail(read_only_unreadable_text(holder));
    Lease lease(pool, *opened);
    // Opening reads nothing yet; the first read tells whether the file can be read as it is.
    if (sqlite3_exec(lease.db(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        const int code = sqlite3_extended_errcode(lease.db()) & 0xff;
        // Permission-like failures get the folder-read-only text; any other failure keeps SQLite's
        // own message.
        std::string error = code == SQLITE_READONLY || code == SQLITE_CANTOPEN
                                ? read_only_unreadable_text(holder)
                                : database_error(lease.db());
        pool->close();
        return fail(std::move(error));
    }
    if (has_pending) {
        if (Result<void> checked =
                check_migrated(lease.db(), pending, read_only_needs_migrating_text(holder));
            !checked) {
            pool->close();
            return std::move(checked).take_error();
        }
    }
    return pool;
}

}  // namespace

// The whole load runs under load_mutex, so two loads of one URL cannot both migrate. An already
// loaded URL answers at once without checking again.
Answer SqlStore::load(const std::string& url) {
    State& state = *state_;
    std::lock_guard load_lock(state.load_mutex);
    if (state.find(url)) return answer_json(url);

    // "sqlite:" alone names no file; "sqlite:notes.db" opens notes.db in the data folder.
    if (!url.starts_with(sqlite_scheme) || url.size() == sqlite_scheme.size()) {
        return answer_error("unsupported database URL " + url + ": expected sqlite:<file name>");
    }
    const std::string file = url.substr(sqlite_scheme.size());
    if (auto refused = outside_data_folder(file)) {
        return answer_error("unsupported database URL " + url +
                            ": the database must be a file in the data folder; " + *refused);
    }
    auto folder = app_data_dir(state.options.identifier);
    if (!folder) {
        return answer_error(
            "Could not find the data folder: neither XDG_DATA_HOME nor HOME is set.");
    }
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    if (ec) {
        return answer_error("Could not create the data folder " + folder->string() + ": " +
                            ec.message());
    }
    const std::filesystem::path path = *folder / file;

    // The migrations are copied under the lock and erased only after the pool is stored, so a
    // failed load leaves them for the next attempt.
    std::vector<Migration> pending;
    bool has_pending = false;
    {
        std::lock_guard lock(state.mutex);
        auto found = state.options.migrations.find(url);
        if (found != state.options.migrations.end()) {
            pending = found->second;
            has_pending = true;
        }
    }
    // Read-only when either the folder or the file refuses writing; a missing file in a writable
    // folder is opened read-write and created.
    const bool read_only = refuses_writing(path.parent_path()) || refuses_writing(path);
    Result<std::shared_ptr<Pool>> opened = read_only ? open_read_only(path, pending, has_pending)
                                                     : open_read_write(path, pending, has_pending);
    if (!opened) return answer_error(opened.error());
    std::shared_ptr<Pool> pool = std::move(*opened);
    std::lock_guard lock(state.mutex);
    state.options.migrations.erase(url);
    state.pools[url] = pool;
    return answer_json(url);
}

// Writes are refused on a read-only pool with its text. Otherwise the answer is the JSON pair
// [rows affected, last insert rowid], for example "[1,42]".
Answer SqlStore::execute(const std::string& url, const std::string& query, const Json& values) {
    auto pool = state_->find(url);
    if (!pool) return answer_error(not_loaded(url));
    if (!pool->read_only().empty()) return answer_error(pool->read_only());
    Result<Connection> opened = pool->acquire();
    if (!opened) return answer_error(opened.error());
    Lease lease(pool, *opened);
    Result<std::int64_t> rows_affected = run_statements(lease.db(), query, values, nullptr);
    if (!rows_affected) return answer_error(rows_affected.error());
    std::string pair(1, '[');
    pair += std::to_string(*rows_affected);
    pair += ',';
    pair += std::to_string(sqlite3_last_insert_rowid(lease.db()));
    pair += ']';
    return answer_value(std::move(pair));
}

// Reads are allowed on read-only pools; run_statements fills rows with the answer.
Answer SqlStore::select(const std::string& url, const std::string& query, const Json& values) {
    auto pool = state_->find(url);
    if (!pool) return answer_error(not_loaded(url));
    Result<Connection> opened = pool->acquire();
    if (!opened) return answer_error(opened.error());
    Lease lease(pool, *opened);
    std::string rows;
    Result<std::int64_t> ran = run_statements(lease.db(), query, values, &rows);
    if (!ran) return answer_error(ran.error());
    return answer_value(std::move(rows));
}

// Answers null for a writable pool, otherwise the refusal text as a JSON string.
Answer SqlStore::read_only(const std::string& url) {
    auto pool = state_->find(url);
    if (!pool) return answer_error(not_loaded(url));
    if (pool->read_only().empty()) return answer_value("null");
    return answer_json(pool->read_only());
}

// With a URL, only that pool is closed, and an unknown URL fails; without one, every pool is
// closed. Pools are closed outside the lock so that waiting acquires are not blocked behind it.
Answer SqlStore::close(const std::optional<std::string>& url) {
    State& state = *state_;
    std::vector<std::shared_ptr<Pool>> closing;
    {
        std::lock_guard lock(state.mutex);
        if (url) {
            auto found = state.pools.find(*url);
            if (found == state.pools.end()) return answer_error(not_loaded(*url));
            closing.push_back(found->second);
            state.pools.erase(found);
        } else {
            for (auto& [name, pool] : state.pools) closing.push_back(pool);
            state.pools.clear();
        }
    }
    for (auto& pool : closing) pool->close();
    return answer_value("true");
}

void SqlStore::close_all() {
    (void)close(std::nullopt);
}

Plugin make_sql_plugin(SqlOptions options) {
    auto store = std::make_shared<SqlStore>(std::move(options));
    auto text = [](const Json& args, const char* key) { return args.at(key).get<std::string>(); };
    // A reference, so that a large bound text (a saved report) is not copied.
    auto values = [](const Json& args) -> const Json& {
        static const Json none = Json::array();
        auto found = args.find("values");
        return found == args.end() || found->is_null() ? none : *found;
    };

    auto load = [store, text](const Call& call) {
        return store->load(text(call.request.args, "db"));
    };
    auto execute = [store, text, values](const Call& call) {
        const Json& args = call.request.args;
        return store->execute(text(args, "db"), text(args, "query"), values(args));
    };
    auto select = [store, text, values](const Call& call) {
        const Json& args = call.request.args;
        return store->select(text(args, "db"), text(args, "query"), values(args));
    };
    auto read_only = [store, text](const Call& call) {
        return store->read_only(text(call.request.args, "db"));
    };
    auto close = [store](const Call& call) {
        const Json& args = call.request.args;
        auto found = args.find("db");
        std::optional<std::string> url;
        if (found != args.end() && found->is_string()) url = found->get<std::string>();
        return store->close(url);
    };

    const std::vector<ArgSpec> statement_args{
        {"db", ArgKind::text}, {"query", ArgKind::text}, {"values", ArgKind::optional_list}};
    // The plugin's closing step closes every pool.
    Plugin plugin{"sql", {}, [store] { store->close_all(); }};
    plugin.commands.push_back({.name = "load", .fn = load, .args = {{"db", ArgKind::text}}});
    plugin.commands.push_back({.name = "execute", .fn = execute, .args = statement_args});
    plugin.commands.push_back({.name = "select", .fn = select, .args = statement_args});
    plugin.commands.push_back(
        {.name = "read_only", .fn = read_only, .args = {{"db", ArgKind::text}}});
    plugin.commands.push_back(
        {.name = "close", .fn = close, .args = {{"db", ArgKind::optional_text}}});
    return plugin;
}

// The answer every write gets from a pool whose folder or file cannot be written.
std::string read_only_text(const std::filesystem::path& folder) {
    return "The data folder " + folder.string() +
           " is read-only, so nothing can be saved. To save again, make the folder and the files "
           "in it writable, then restart the app.";
}

// Used when the file is readable but has migrations still to apply.
std::string read_only_needs_migrating_text(const std::filesystem::path& folder) {
    return "The data folder " + folder.string() +
           " is read-only, so the saved data in it cannot be brought up to date for this version "
           "of the app, and cannot be shown. Make the folder and the files in it writable, then "
           "restart the app.";
}

// Used when opening fails or the first read reports SQLITE_READONLY or SQLITE_CANTOPEN.
std::string read_only_unreadable_text(const std::filesystem::path& folder) {
    return "The data folder " + folder.string() +
           " is read-only, and the saved data in it cannot be read without writing to the "
           "folder. Make the folder and the files in it writable, then restart the app.";
}

}  // namespace zt::platform::sql
