// Running the page's statements: parameters bound by their number, rows answered as JSON.

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/plugins/sql/sqlite_util.hpp"
#include "platform/request_limits.hpp"

namespace zt::platform::sql {
namespace {

// The value number of a parameter: "$n", "?n" and ":n"/"@n" name value n; a bare "?" takes its
// position. Answers nothing for a name that is not a number.
std::optional<std::size_t> parameter_number(sqlite3_stmt* stmt, int index) {
    // SQLite gives the name with its prefix character, or null for a parameter with no name.
    const char* name = sqlite3_bind_parameter_name(stmt, index);
    // A bare "?" has no name, and its index already counts its position among the parameters, so
    // in "?, ?" the two take values 1 and 2.
    if (name == nullptr) return static_cast<std::size_t>(index);
    // Dropping the one prefix character leaves the digits: "$12" gives "12" and ":3" gives "3".
    std::string_view digits(name + 1);
    std::size_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Refused here: an empty tail, a name that is not a number such as "$id", trailing characters
    // such as "$1x", and "$0", because values are counted from 1.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        number == 0) {
        return std::nullopt;
    }
    return number;
}

// Answers SQLite's result code, and bind_all turns anything but SQLITE_OK into the database's
// error text.
int bind_value(sqlite3_stmt* stmt, int index, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return sqlite3_bind_null(stmt, index);
        case Json::value_t::boolean:
            return sqlite3_bind_int(stmt, index, value.get<bool>() ? 1 : 0);
        case Json::value_t::number_integer:
            return sqlite3_bind_int64(stmt, index, value.get<std::int64_t>());
        case Json::value_t::number_unsigned: {
            auto n = value.get<std::uint64_t>();
            // Unsigned values up to INT64_MAX stay integers, while larger ones such as
            // 18446744073709551615 can only be kept as an approximate REAL.
            if (n <= static_cast<std::uint64_t>(INT64_MAX)) {
                return sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(n));
            }
            return sqlite3_bind_double(stmt, index, static_cast<double>(n));
        }
        case Json::value_t::number_float:
            return sqlite3_bind_double(stmt, index, value.get<double>());
        case Json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            // The values outlive the statement, so SQLite reads the text where it is.
            return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC,
                                       SQLITE_UTF8);
        }
        default: {
            // Lists and objects are stored as their JSON text.
            std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
            // SQLITE_TRANSIENT makes SQLite copy the text, because `text` is destroyed when this
            // function returns.
            return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
        }
    }
}

Result<void> bind_all(sqlite3* db, sqlite3_stmt* stmt, const Json& values) {
    int count = sqlite3_bind_parameter_count(stmt);
    // SQLite gives a name that appears more than once in a statement a single index, so "$1 ...
    // $1" is bound once and both uses see the same value.
    for (int index = 1; index <= count; ++index) {
        auto number = parameter_number(stmt, index);
        if (!number) {
            return fail("parameter " + std::string(sqlite3_bind_parameter_name(stmt, index)) +
                        " is not numbered: use $1 to $n");
        }
        // For example, a statement that uses $3 when two values are given fails here, before
        // anything is bound or run.
        if (*number > values.size()) {
            return fail("the statement uses $" + std::to_string(*number) + " but only " +
                        std::to_string(values.size()) + " values were given");
        }
        // $1 takes the first element of `values`.
        const Json& value = values[*number - 1];
        // A list or object is bound as its JSON text, and writing that text recurses.
        if (const int depth = RequestLimits{}.max_depth; nested_deeper_than(value, depth)) {
            return fail("the value of $" + std::to_string(*number) + " is " + depth_refusal(depth));
        }
        if (bind_value(stmt, index, value) != SQLITE_OK) return fail(database_error(db));
    }
    return {};
}

// A text as the JSON library writes it, invalid UTF-8 replaced as everywhere else in the answers.
void append_json_text(std::string& out, std::string_view text) {
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Writes one column as a JSON value, chosen by the type SQLite stored in this row, so the same
// column can answer different JSON types in different rows.
void append_column(std::string& out, sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            out += std::to_string(sqlite3_column_int64(stmt, column));
            break;
        case SQLITE_FLOAT:
            out += Json(sqlite3_column_double(stmt, column)).dump();
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            int size = sqlite3_column_bytes(stmt, column);
            append_json_text(out, std::string_view(text, static_cast<std::size_t>(size)));
            break;
        }
        case SQLITE_BLOB: {
            const auto* bytes =
                static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
            int size = sqlite3_column_bytes(stmt, column);
            // A blob becomes an array of byte numbers, so the bytes 0x01 0xFF answer [1,255].
            out += '[';
            for (int i = 0; i < size; ++i) {
                if (i > 0) out += ',';
                out += std::to_string(bytes[i]);
            }
            out += ']';
            break;
        }
        // SQLITE_NULL, the only remaining storage type.
        default:
            out += "null";
    }
}

// Writes the row as an object keyed by column name, which is the AS alias when the query gives
// one.
void append_row(std::string& out, sqlite3_stmt* stmt) {
    out += '{';
    int columns = sqlite3_column_count(stmt);
    for (int column = 0; column < columns; ++column) {
        if (column > 0) out += ',';
        const char* name = sqlite3_column_name(stmt, column);
        // A name that SQLite cannot give is written as the empty key.
        append_json_text(out, name != nullptr ? name : "");
        out += ':';
        append_column(out, stmt, column);
    }
    out += '}';
}

}  // namespace

// The extended code tells causes apart more finely than the primary code, for example which kind
// of constraint failed.
std::string database_error(sqlite3* db) {
    return "error returned from database: (code: " + std::to_string(sqlite3_extended_errcode(db)) +
           ") " + sqlite3_errmsg(db);
}

Result<void> exec_all(sqlite3* db, std::string_view sql) {
    // sqlite3_exec needs text that ends in a zero byte, which a string_view does not promise, so
    // the text is copied first.
    std::string text(sql);
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail(database_error(db));
    }
    return {};
}

// Prepares and runs one statement at a time: sqlite3_prepare_v2 compiles the first statement of
// `rest` and sets `tail` past it, and every statement is bound against the same `values`.
// Statements that ran before a failing one keep their effects, since no transaction is begun here,
// and `rows_json` is then left unfinished.
Result<std::int64_t> run_statements(sqlite3* db, std::string_view query, const Json& values,
                                    std::string* rows_json) {
    std::int64_t rows_affected = 0;
    bool first_row = true;
    // The rows of all statements go into one array, so "SELECT 1 AS a; SELECT 2 AS b" answers
    // [{"a":1},{"b":2}].
    if (rows_json != nullptr) rows_json->assign(1, '[');
    const char* rest = query.data();
    const char* end = query.data() + query.size();
    while (rest < end) {
        Statement stmt;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, rest, static_cast<int>(end - rest), &stmt.out(), &tail) !=
            SQLITE_OK) {
            return fail(database_error(db));
        }
        rest = tail;
        if (stmt.get() == nullptr) continue;  // only blanks or a comment
        if (Result<void> bound = bind_all(db, stmt.get(), values); !bound)
            return std::move(bound).take_error();
        // The rise in the connection's change count is what this statement changed: an INSERT of 2
        // rows followed by an UPDATE of 3 answers 5.
        sqlite3_int64 changes_before = sqlite3_total_changes64(db);
        for (;;) {
            int step = sqlite3_step(stmt.get());
            if (step == SQLITE_DONE) break;
            // Any step result other than a row or the end, such as SQLITE_BUSY or a constraint
            // failure, stops the whole run.
            if (step != SQLITE_ROW) return fail(database_error(db));
            if (rows_json != nullptr) {
                if (!first_row) *rows_json += ',';
                first_row = false;
                append_row(*rows_json, stmt.get());
            }
        }
        rows_affected += sqlite3_total_changes64(db) - changes_before;
    }
    if (rows_json != nullptr) *rows_json += ']';
    return rows_affected;
}

}  // namespace zt::platform::sql
