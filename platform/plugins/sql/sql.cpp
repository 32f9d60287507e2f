#include "platform/plugins/sql/sql.hpp"

#include <sqlite3.h>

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

constexpr auto acquire_timeout = std::chrono::seconds(30);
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
    for (std::size_t start = 0; start <= file.size();) {
        std::size_t end = file.find('/', start);
        if (end == std::string_view::npos) end = file.size();
        if (file.substr(start, end - start) == "..") return "\"..\" is not allowed";
        start = end + 1;
    }
    return std::nullopt;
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
    auto deadline = Clock::now() + std::chrono::milliseconds(busy_timeout_ms);
    for (;;) {
        Result<void> switched = exec_all(db, "PRAGMA journal_mode = WAL");
        if (switched || (sqlite3_errcode(db) & 0xff) != SQLITE_BUSY || Clock::now() >= deadline) {
            return switched;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Result<Connection> open_connection(const std::filesystem::path& path) {
    std::error_code ec;
    // A file this plugin creates (or finds empty) gets write-ahead-log journaling.
    bool fresh = !std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0;
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string error = db ? database_error(db) : "error returned from database: out of memory";
        sqlite3_close(db);
        return fail(error);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busy_timeout_ms);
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
    explicit Pool(std::filesystem::path path) : path_(std::move(path)) {}
    ~Pool() { close(); }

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
                Result<Connection> opened = open_connection(path_);
                if (!opened) {
                    lock.lock();
                    --open_;
                    available_.notify_one();
                }
                return opened;
            }
            if (available_.wait_until(lock, deadline) == std::cv_status::timeout) {
                return fail("pool timed out while waiting for an open connection");
            }
        }
    }

    void release(Connection c) {
        // A statement that began a transaction and failed, or a BEGIN without its COMMIT, must
        // not carry over: the next user's saves would be answered but never committed.
        if (!sqlite3_get_autocommit(c.db)) (void)exec_all(c.db, "ROLLBACK");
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
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<Connection> idle_;
    int open_ = 0;
    bool closed_ = false;
};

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
    std::mutex load_mutex;  // one load at a time, so that migrations never race each other
    std::mutex mutex;       // guards pools and options.migrations
    std::map<std::string, std::shared_ptr<Pool>> pools;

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

Answer SqlStore::load(const std::string& url) {
    State& state = *state_;
    std::lock_guard load_lock(state.load_mutex);
    if (state.find(url)) return answer_json(url);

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
    auto pool = std::make_shared<Pool>(*folder / file);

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
    {
        Result<Connection> opened = pool->acquire();
        if (!opened) return answer_error(opened.error());
        Lease lease(pool, *opened);
        if (has_pending) {
            if (Result<void> migrated = migrate(lease.db(), std::move(pending)); !migrated) {
                // A refused load opens nothing; the migrations stay for the next attempt.
                pool->close();
                return answer_error(migrated.error());
            }
        }
    }
    std::lock_guard lock(state.mutex);
    state.options.migrations.erase(url);
    state.pools[url] = pool;
    return answer_json(url);
}

Answer SqlStore::execute(const std::string& url, const std::string& query, const Json& values) {
    auto pool = state_->find(url);
    if (!pool) return answer_error(not_loaded(url));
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
    auto close = [store](const Call& call) {
        const Json& args = call.request.args;
        auto found = args.find("db");
        std::optional<std::string> url;
        if (found != args.end() && found->is_string()) url = found->get<std::string>();
        return store->close(url);
    };

    const std::vector<ArgSpec> statement_args{
        {"db", ArgKind::text}, {"query", ArgKind::text}, {"values", ArgKind::optional_list}};
    Plugin plugin{"sql", {}, [store] { store->close_all(); }};
    plugin.commands.push_back({.name = "load", .fn = load, .args = {{"db", ArgKind::text}}});
    plugin.commands.push_back({.name = "execute", .fn = execute, .args = statement_args});
    plugin.commands.push_back({.name = "select", .fn = select, .args = statement_args});
    plugin.commands.push_back(
        {.name = "close", .fn = close, .args = {{"db", ArgKind::optional_text}}});
    return plugin;
}

}  // namespace zt::platform::sql
