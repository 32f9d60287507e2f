/*
 * Tests how SqlStore binds JSON values to numbered parameters and turns result rows back into JSON
 * text. Each test loads url through the ScratchData fixture and creates a table t whose column v
 * has no declared type. select answers a list of row objects, and execute answers the changed-row
 * count and the last insert id as a two-element list. The cases cover parameter numbering, type
 * round trips, text bytes, failure texts, nesting depth, connections left inside a transaction,
 * and values kept out of the statement text.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/plugins/sql/sql.hpp"
#include "sql_support.hpp"

namespace zt::platform::sql::testing {
namespace {

class SqlBinding : public ScratchData {
protected:
    void SetUp() override {
        ScratchData::SetUp();
        store = std::make_unique<SqlStore>(options({}));
        // A fatal failure here stops the test before its body runs.
        ASSERT_TRUE(store->load(url).ok);
        // No declared types, so every value keeps the storage class it was bound with.
        ASSERT_TRUE(
            store->execute(url, "CREATE TABLE t (k INTEGER PRIMARY KEY, v)", Json::array()).ok);
    }
    std::unique_ptr<SqlStore> store;
};

TEST_F(SqlBinding, ParametersTakeTheValueOfTheirNumber) {
    struct Case {
        const char* query;
        const char* values;
        const char* rows;
    };
    // $n and ?n both take the n-th value, counting from one, in any order and as often as used.
    // Extra values are ignored, and a query that returns no rows answers [].
    const Case cases[] = {
        {"SELECT $2 AS second, $1 AS first", R"([10, "b"])", R"([{"second":"b","first":10}])"},
        {"SELECT $3 AS a, $1 AS b, $3 AS c", R"([1, 2, "z"])", R"([{"a":"z","b":1,"c":"z"}])"},
        {"SELECT $1 + $1 AS twice", R"([21])", R"([{"twice":42}])"},
        {"SELECT ?2 AS q, $1 AS d", R"(["x", "y"])", R"([{"q":"y","d":"x"}])"},
        {"SELECT 1 AS one", R"([])", R"([{"one":1}])"},
        {"SELECT 1 AS one WHERE 0", R"([])", R"([])"},
        {"SELECT $1 AS unused", R"([1, 2, 3])", R"([{"unused":1}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Answer a = store->select(url, c.query, Json::parse(c.values));
        ASSERT_TRUE(a.ok) << a.text;
        EXPECT_EQ(Json::parse(a.text), Json::parse(c.rows));
    }
}

// Every JSON value goes in and comes back as the page reads it: numbers as numbers, texts as
// texts, null as null; booleans become 1 and 0, lists and objects their JSON text.
TEST_F(SqlBinding, EveryJsonValueTypeInAndOut) {
    struct Case {
        const char* in;
        const char* out;  // the JSON text answered
    };
    // 2^53+1 comes back exact, so integers are not sent through doubles; 2^64-1 is out of i64
    // range and returns as a double. -0.0 and 100.0 keep their form, and 1e-7 is written as the
    // JSON library formats it.
    const Case cases[] = {
        {"null", "null"},
        {"true", "1"},
        {"false", "0"},
        {"0", "0"},
        {"-7", "-7"},
        {"9007199254740993", "9007199254740993"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "1.8446744073709552e+19"},
        {"1.5", "1.5"},
        {"100.0", "100.0"},
        {"-0.0", "-0.0"},
        {"1e-7", "1e-07"},
        {R"("")", R"("")"},
        {R"("SKU \"quoted\"\n")", R"("SKU \"quoted\"\n")"},
        {R"("₹1,234.50 − ok")", R"("₹1,234.50 − ok")"},
        {"[1,\"a\"]", R"("[1,\"a\"]")"},
        {R"({"k":1})", R"("{\"k\":1}")"},
    };
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        ++key;
        // The value is $1 and the key $2, so the bind order differs from the column order; the
        // answer [1,key] is one changed row with key as the last insert id.
        Answer inserted = store->execute(url, "INSERT INTO t (k, v) VALUES ($2, $1)",
                                         Json::array({Json::parse(c.in), key}));
        ASSERT_TRUE(inserted.ok) << inserted.text;
        EXPECT_EQ(inserted.text, "[1," + std::to_string(key) + "]");
        Answer row = store->select(url, "SELECT v FROM t WHERE k = $1", Json::array({key}));
        ASSERT_TRUE(row.ok) << row.text;
        EXPECT_EQ(row.text, std::string("[{\"v\":") + c.out + "}]");
    }
    // A blob is answered as a list of its byte values.
    Answer blob = store->select(url, "SELECT x'0001ff' AS b", Json::array());
    EXPECT_EQ(blob.text, R"([{"b":[0,1,255]}])");
}

// Texts from the database, valid UTF-8 or not, are answered byte for byte as the JSON library
// writes them (invalid bytes replaced).
TEST_F(SqlBinding, TextsAreAnsweredAsTheJsonLibraryWritesThem) {
    const char* hex_texts[] = {
        "",       "41",       "e282b9", "f09f9880", "efbbbf41", "0001081f7f5c222f0a0d09",
        "80",     "c0af",     "eda080", "f4908080", "e282",     "c2",
        "41ff42", "f8888080", "e0809f", "ed9fbf",   "f48fbfbf", "22e282b9c3",
    };
    for (const char* hex : hex_texts) {
        SCOPED_TRACE(hex);
        std::string bytes;
        // Two hex digits make each byte, so the hex string must have an even length.
        for (std::size_t i = 0; hex[i] != '\0'; i += 2) {
            bytes += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
        }
        // Casting a blob to TEXT hands back its bytes unchecked, so invalid UTF-8 reaches the
        // answer writer.
        Answer a = store->select(url, std::string("SELECT CAST(x'") + hex + "' AS TEXT) AS t",
                                 Json::array());
        ASSERT_TRUE(a.ok) << a.text;
        EXPECT_EQ(
            a.text,
            "[{\"t\":" + Json(bytes).dump(-1, ' ', false, Json::error_handler_t::replace) + "}]");
    }
}

TEST_F(SqlBinding, ExecuteCountsRowsAndAnswersTheLastInsertId) {
    // Two rows are inserted and 9 is the last id. The UPDATE changes both rows but leaves the last
    // insert id at 9, and the DELETE matches nothing.
    EXPECT_EQ(
        store->execute(url, "INSERT INTO t (k, v) VALUES (5, 'a'), (9, 'b')", Json::array()).text,
        "[2,9]");
    EXPECT_EQ(store->execute(url, "UPDATE t SET v = $1", Json::array({"c"})).text, "[2,9]");
    EXPECT_EQ(store->execute(url, "DELETE FROM t WHERE k = $1", Json::array({404})).text, "[0,9]");
}

TEST_F(SqlBinding, StatementFailuresAnswerTheirText) {
    struct Case {
        const char* query;
        const char* values;
        const char* error;
    };
    // A missing value and a named parameter are refused by the store itself; SQLite failures carry
    // their result code, 1555 being the extended code for a primary key conflict.
    const Case cases[] = {
        {"SELECT $2 AS x", "[1]", "the statement uses $2 but only 1 values were given"},
        {"SELECT :name", "[1]", "parameter :name is not numbered: use $1 to $n"},
        {"SELEC 1", "[]", "error returned from database: (code: 1) near \"SELEC\": syntax error"},
        {"INSERT INTO t (k) VALUES (1), (1)", "[]",
         "error returned from database: (code: 1555) UNIQUE constraint failed: t.k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Answer a = store->execute(url, c.query, Json::parse(c.values));
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.text, c.error);
    }
}

// A list or object is bound as its JSON text, up to the request depth limit.
TEST_F(SqlBinding, NestedValuesAreBoundUpToTheDepthLimit) {
    // nested(d) is d empty lists inside one another, for example nested(2) is "[[]]".
    auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    Answer fits = store->select(url, "SELECT $1 AS v", Json::array({Json::parse(nested(64))}));
    ASSERT_TRUE(fits.ok) << fits.text;
    EXPECT_EQ(fits.text, R"([{"v":")" + nested(64) + "\"}]");
    // 65 and a far deeper 100000 get the same refusal naming $2, and the table stays empty because
    // the statement never ran.
    for (std::size_t depth : {65u, 100000u}) {
        SCOPED_TRACE(depth);
        Json values = Json::parse("[1, " + nested(depth) + "]");
        Answer a = store->execute(url, "INSERT INTO t (k, v) VALUES ($1, $2)", values);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.text, "the value of $2 is nested more than 64 levels deep");
    }
    EXPECT_EQ(select(*store, "SELECT count(*) AS n FROM t"), Json::parse(R"([{"n":0}])"));
}

// A connection goes back to the pool outside any transaction: a save answered after a BEGIN
// without COMMIT, or after a failed statement that began one, is committed at once.
TEST_F(SqlBinding, NoConnectionIsHandedOutInsideATransaction) {
    struct Case {
        const char* left_open;
        bool fails;
    };
    // Each case leaves a transaction open, the third after one of its statements fails.
    const Case cases[] = {
        {"BEGIN", false},
        {"BEGIN IMMEDIATE; INSERT INTO t (k, v) VALUES (1, 'gone')", false},
        {"BEGIN; INSERT INTO t (k, v) VALUES (1, 'gone'); INSERT INTO t (k) VALUES (1)", true},
    };
    int key = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left_open);
        ++key;
        // execute runs several statements separated by semicolons in one call.
        EXPECT_EQ(store->execute(url, c.left_open, Json::array()).ok, !c.fails);
        Answer saved =
            store->execute(url, "INSERT INTO t (k, v) VALUES ($1, 'kept')", Json::array({key}));
        ASSERT_TRUE(saved.ok) << saved.text;

        // Another connection, as another program would open the file.
        sqlite3* other = nullptr;
        // A separate read-only connection only sees data that has been committed.
        ASSERT_EQ(sqlite3_open_v2(db_file().c_str(), &other, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        std::string seen;
        // The query returns one row; on an empty table group_concat gives NULL, so seen becomes
        // empty.
        sqlite3_exec(
            other, "SELECT group_concat(k || '=' || v) FROM t",
            [](void* out, int, char** row, char**) {
                *static_cast<std::string*>(out) = row[0] ? row[0] : "";
                return 0;
            },
            &seen, nullptr);
        sqlite3_close(other);
        std::string expected;
        // The expected list grows by one kept row per case, for example "11=kept,12=kept" after
        // the second. The 'gone' rows written inside the open transactions never appear.
        for (int k = 11; k <= key; ++k) {
            expected += (expected.empty() ? "" : ",") + std::to_string(k) + "=kept";
        }
        EXPECT_EQ(seen, expected);
    }
}

// Quotes in a value are data: nothing of a value reaches the statement text.
TEST_F(SqlBinding, ValuesAreNeverPartOfTheStatement) {
    // The value is stored exactly as written and table t still exists afterwards.
    const char* hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(
        store->execute(url, "INSERT INTO t (k, v) VALUES (1, $1)", Json::array({hostile})).ok);
    EXPECT_EQ(select(*store, "SELECT v FROM t"),
              Json::parse(std::string("[{\"v\":\"") + "x'); DROP TABLE t; --" + "\"}]"));
}

}  // namespace
}  // namespace zt::platform::sql::testing
