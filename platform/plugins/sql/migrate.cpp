// The migration step of a load: bookkeeping table, refusals, then each pending migration, all in
// one write transaction.

#include "platform/plugins/sql/migrate.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "platform/plugins/sql/sqlite_util.hpp"

namespace zt::platform::sql {
namespace {

// One bookkeeping row: its version and the raw digest bytes stored as a BLOB.
struct Applied {
    std::int64_t version;
    std::string checksum;
};

// Columns follow the bookkeeping layout; installed_on fills itself, and execution_time is written
// after the migration's own step.
std::string create_table_sql() {
    return "CREATE TABLE IF NOT EXISTS " + std::string(migrations_table) +
           " (\n"
           "    version BIGINT PRIMARY KEY,\n"
           "    description TEXT NOT NULL,\n"
           "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
           "    success BOOLEAN NOT NULL,\n"
           "    checksum BLOB NOT NULL,\n"
           "    execution_time BIGINT NOT NULL\n"
           ");";
}

// Collects every bookkeeping row in version order and sets half_applied to the lowest version
// whose success flag is false; an empty table leaves both empty.
Result<void> read_applied(sqlite3* db, std::vector<Applied>& applied,
                          std::optional<std::int64_t>& half_applied) {
    std::string sql = "SELECT version, checksum, success FROM " + std::string(migrations_table) +
                      " ORDER BY version";
    Statement stmt;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt.out(), nullptr) != SQLITE_OK) {
        return fail(database_error(db));
    }
    for (;;) {
        int step = sqlite3_step(stmt.get());
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) return fail(database_error(db));
        std::int64_t version = sqlite3_column_int64(stmt.get(), 0);
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt.get(), 1));
        int size = sqlite3_column_bytes(stmt.get(), 1);
        // Only the first failed row is kept, so the refusal names the lowest one.
        if (sqlite3_column_int64(stmt.get(), 2) == 0 && !half_applied) half_applied = version;
        applied.push_back(
            Applied{version, blob ? std::string(blob, static_cast<std::size_t>(size)) : ""});
    }
    return {};
}

// Inserts the success row with execution_time -1 as a placeholder that record_time overwrites once
// the savepoint is released.
Result<void> record(sqlite3* db, const Migration& migration, const std::string& checksum) {
    std::string sql = "INSERT INTO " + std::string(migrations_table) +
                      " (version, description, success, checksum, execution_time)"
                      " VALUES (?1, ?2, TRUE, ?3, -1)";
    Statement stmt;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt.out(), nullptr) != SQLITE_OK) {
        return fail(database_error(db));
    }
    sqlite3_bind_int64(stmt.get(), 1, migration.version);
    sqlite3_bind_text64(stmt.get(), 2, migration.description.data(), migration.description.size(),
                        SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_bind_blob64(stmt.get(), 3, checksum.data(), checksum.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) return fail(database_error(db));
    return {};
}

// Failures here are ignored: the migration itself is already done, and only its timing would be
// missing.
void record_time(sqlite3* db, std::int64_t version, std::int64_t nanoseconds) {
    std::string sql =
        "UPDATE " + std::string(migrations_table) + " SET execution_time = ?1 WHERE version = ?2";
    Statement stmt;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt.out(), nullptr) != SQLITE_OK) return;
    sqlite3_bind_int64(stmt.get(), 1, nanoseconds);
    sqlite3_bind_int64(stmt.get(), 2, version);
    sqlite3_step(stmt.get());
}

// Inside the step's write transaction, each migration under a savepoint of its own, so that a
// failing one leaves the ones before it applied.
Result<void> apply(sqlite3* db, const Migration& migration, const std::string& checksum) {
    // Timing covers the savepoint, the migration's SQL and its bookkeeping row.
    auto started = std::chrono::steady_clock::now();
    if (Result<void> saved = exec_all(db, "SAVEPOINT migration"); !saved) return saved;
    Result<void> done = exec_all(db, migration.sql);
    // The bookkeeping row is written inside the same savepoint, so rolling back removes the SQL's
    // effects and its row together.
    if (done) done = record(db, migration, checksum);
    if (!done) {
        // Some failures end the whole transaction; then there is no savepoint left to undo.
        if (!sqlite3_get_autocommit(db)) {
            (void)exec_all(db, "ROLLBACK TO migration");
            (void)exec_all(db, "RELEASE migration");
        }
        return fail("while executing migration " + std::to_string(migration.version) + ": " +
                    done.error());
    }
    // Releasing merges the migration into the outer transaction; nothing is committed until
    // migrate commits.
    if (Result<void> released = exec_all(db, "RELEASE migration"); !released) return released;
    auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - started);
    // Duration in nanoseconds; a migration taking 1.5 ms records 1500000.
    record_time(db, migration.version, took.count());
    return {};
}

// The refusals every load makes, read-only ones included: fails with the first, else answers
// the migrations not yet applied, in version order.
Result<std::vector<const Migration*>> pending_migrations(sqlite3* db,
                                                         const std::vector<Migration>& migrations) {
    std::vector<Applied> applied;
    std::optional<std::int64_t> half_applied;
    if (Result<void> read = read_applied(db, applied, half_applied); !read) {
        return std::move(read).take_error();
    }
    // A failed row blocks every load until someone removes it by hand.
    if (half_applied) {
        return fail(
            "migration " + std::to_string(*half_applied) +
            " is partially applied; repair the database by hand and remove its row from the " +
            std::string(migrations_table) + " table");
    }

    // Every applied version must still be among the given migrations. For example, applied {1, 4}
    // against migrations {1, 2, 3} fails on 4.
    std::set<std::int64_t> known;
    for (const Migration& m : migrations) known.insert(m.version);
    for (const Applied& a : applied) {
        if (!known.contains(a.version)) {
            return fail("migration " + std::to_string(a.version) +
                        " was previously applied but is missing in the resolved migrations");
        }
    }

    std::vector<const Migration*> pending;
    // Unapplied versions become pending in the order given; applied ones must match the SHA-384 of
    // their current SQL byte for byte. For example, applied {1, 2} with migrations {1, 2, 3}
    // yields only 3.
    for (const Migration& migration : migrations) {
        auto found = std::find_if(applied.begin(), applied.end(),
                                  [&](const Applied& a) { return a.version == migration.version; });
        if (found == applied.end()) {
            pending.push_back(&migration);
        } else if (found->checksum != sha384(migration.sql)) {
            return fail("migration " + std::to_string(migration.version) +
                        " was previously applied but has been modified");
        }
    }
    return pending;
}

// Fails with the refusal; `keep` tells whether what was done is to be committed (migrations
// applied before a failing one).
Result<void> check_and_apply(sqlite3* db, const std::vector<Migration>& migrations, bool& keep) {
    // The table is created inside the same write transaction, so a refused load rolls back its
    // creation too.
    if (Result<void> created = exec_all(db, create_table_sql()); !created) return created;
    Result<std::vector<const Migration*>> pending = pending_migrations(db, migrations);
    if (!pending) return std::move(pending).take_error();
    // Each migration's checksum is the digest of its SQL as applied, which later loads compare
    // against.
    for (const Migration* migration : *pending) {
        if (Result<void> applied_one = apply(db, *migration, sha384(migration->sql));
            !applied_one) {
            // Earlier migrations were released into the transaction, so migrate commits them even
            // though this one failed.
            keep = true;
            return applied_one;
        }
    }
    // keep stays false only when creating the table or a refusal failed, and then migrate rolls
    // everything back.
    keep = true;
    return {};
}

// Asks sqlite_schema for the bookkeeping table by name, answering false when no row matches and
// failing on any other step result.
Result<bool> has_migrations_table(sqlite3* db) {
    Statement stmt;
    const char* sql = "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt.out(), nullptr) != SQLITE_OK) {
        return fail(database_error(db));
    }
    sqlite3_bind_text(stmt.get(), 1, migrations_table.data(),
                      static_cast<int>(migrations_table.size()), SQLITE_STATIC);
    const int step = sqlite3_step(stmt.get());
    if (step == SQLITE_ROW) return true;
    if (step == SQLITE_DONE) return false;
    return fail(database_error(db));
}

}  // namespace

// The raw 48-byte SHA-384 digest, not hex, as stored in the checksum column.
std::string sha384(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha384(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), size);
}

// Two lowercase hex digits per byte, high nibble first: byte 0x3f gives "3f".
std::string to_hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

Result<void> migrate(sqlite3* db, std::vector<Migration> migrations) {
    // Sorting by version makes the pending list and the order of application follow version
    // numbers, whatever order the caller gave.
    std::sort(migrations.begin(), migrations.end(),
              [](const Migration& a, const Migration& b) { return a.version < b.version; });
    // Another program may be opening the same file at this moment, a new one included: what is
    // applied is read and the rest applied under one write lock, for which the busy time-out
    // waits, so each migration runs once.
    if (Result<void> begun = exec_all(db, "BEGIN IMMEDIATE"); !begun) return begun;
    bool keep = false;
    Result<void> outcome = check_and_apply(db, migrations, keep);
    // If a failure already ended the transaction, there is nothing to commit or roll back.
    if (sqlite3_get_autocommit(db)) return outcome;  // the failure ended the transaction
    if (keep) {
        if (Result<void> committed = exec_all(db, "COMMIT"); !committed) {
            (void)exec_all(db, "ROLLBACK");
            // A failed commit rolls back; the migration's own error wins when there was one,
            // otherwise the commit's error is answered.
            return outcome ? committed : outcome;
        }
    } else {
        (void)exec_all(db, "ROLLBACK");
    }
    return outcome;
}

Result<void> check_migrated(sqlite3* db, const std::vector<Migration>& migrations,
                            const std::string& needs_migrating) {
    // The connection cannot write, so the bookkeeping table is only looked for and never created.
    Result<bool> bookkept = has_migrations_table(db);
    if (!bookkept) return std::move(bookkept).take_error();
    // With no bookkeeping table, only an empty migration list passes.
    if (!*bookkept) return migrations.empty() ? Result<void>() : fail(needs_migrating);
    Result<std::vector<const Migration*>> pending = pending_migrations(db, migrations);
    if (!pending) return std::move(pending).take_error();
    // Pending migrations cannot be applied without writing, so any of them refuses the load.
    if (!pending->empty()) return fail(needs_migrating);
    return {};
}

}  // namespace zt::platform::sql
