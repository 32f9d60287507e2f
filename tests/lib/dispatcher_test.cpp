/*
 * Tests a dispatcher that looks up a request's name in a table of entries, checks each key the
 * entry declares in declaration order, and only then runs the entry's body, turning exceptions
 * from the body into error answers. A fake table whose bodies all bump one shared counter shows
 * whether a body ran: each test zeroes the counter before a dispatch and reads it afterwards. The
 * other tests walk the real table from command_table(). They check its out-of-memory wording, the
 * keys each command reads, its exact and unique set of names, and the not-found text an unknown
 * name gets through a platform Router.
 */
#include "lib/dispatcher.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <new>
#include <set>
#include <stdexcept>

namespace zt {
namespace {

// Shared by every body of the fake table. A refused request must leave it at 0 and an accepted one
// must leave it at 1, so each loop resets it before dispatching.
int body_runs = 0;

// Succeeds with the text "null", so any request the dispatcher accepts yields an ok answer and one
// counted run.
Result<std::string> counting_body(const nlohmann::json&) {
    ++body_runs;
    return std::string("null");
}

// Throws an allocation failure after counting its run. The answer is the generic out-of-memory
// text unless the entry carries its own out-of-memory function, as reading_command does.
Result<std::string> throwing_body(const nlohmann::json&) {
    ++body_runs;
    throw std::bad_alloc();
}

// The body ran, but it never returns: the second test expects this exception to be answered with
// the same out-of-memory wording as std::bad_alloc.
Result<std::string> too_long_body(const nlohmann::json&) {
    ++body_runs;
    std::string text;
    text.reserve(text.max_size() + 1);  // std::length_error
    return text;
}

// Any other exception: the expected answer is its what() text after "command NAME failed: ", e.g.
// "command failing_command failed: the disk went away".
Result<std::string> failing_body(const nlohmann::json&) {
    ++body_runs;
    throw std::runtime_error("the disk went away");
}

// Out-of-memory answer for reading_command, built from its path argument, e.g. "/tmp/orders.xlsx"
// gives "Failed to parse /tmp/orders.xlsx: ...". at() would throw on a missing path, but path is
// declared as text, so validation has refused any request without it before the body runs.
std::string reading_out_of_memory(const nlohmann::json& args) {
    return "Failed to parse " + args.at("path").get<std::string>() +
           ": there is not enough memory to read the orders report.";
}

// Entries with the argument shapes of the real commands, over a body that only counts its runs.
const std::array fake_table{
    CommandEntry{
        "write_text_file", {{"path", ArgKind::text}, {"contents", ArgKind::text}}, counting_body},
    CommandEntry{"parse_flipkart_reports",
                 {{"ordersReportPath", ArgKind::text},
                  {"settlementReportPaths", ArgKind::text_list},
                  {"adsReportPath", ArgKind::optional_text}},
                 counting_body},
    CommandEntry{"parse_sample_reports", {}, counting_body},
    CommandEntry{"throwing_command", {}, throwing_body},
    CommandEntry{
        "reading_command", {{"path", ArgKind::text}}, throwing_body, reading_out_of_memory},
    CommandEntry{"too_long_command", {}, too_long_body},
    CommandEntry{"failing_command", {}, failing_body},
};

// One request to the fake table: the command name, its arguments as JSON text, whether the call
// carried a bytes payload, and the exact refusal text expected.
struct Case {
    const char* name;
    const char* args;  // JSON text
    bool bytes;
    const char* refusal;  // nullptr: the body runs
};

// Each refusal names the first declared key that fails, in the wording "invalid args `KEY` for
// command `NAME`: REASON". An array, a bare string or null is read as missing its first key, a
// bytes payload is refused for a command that reads keys, and keys match case-sensitively.
TEST(Dispatcher, RefusesArgumentsBeforeAnyBodyRuns) {
    const Case cases[] = {
        {"write_text_file", R"({})", false,
         "invalid args `path` for command `write_text_file`: command write_text_file missing "
         "required key path"},
        {"write_text_file", R"({"path": "/tmp/x.csv"})", false,
         "invalid args `contents` for command `write_text_file`: command write_text_file "
         "missing required key contents"},
        {"write_text_file", R"(["/tmp/x.csv", "a"])", false,
         "invalid args `path` for command `write_text_file`: command write_text_file missing "
         "required key path"},
        {"write_text_file", R"("/tmp/x.csv")", false,
         "invalid args `path` for command `write_text_file`: command write_text_file missing "
         "required key path"},
        {"write_text_file", R"(null)", false,
         "invalid args `path` for command `write_text_file`: command write_text_file missing "
         "required key path"},
        {"write_text_file", R"({"path": "a", "contents": "b"})", true,
         "invalid args `path` for command `write_text_file`: command write_text_file expected a "
         "value for key path but the IPC call used a bytes payload"},
        {"write_text_file", R"({"path": 5, "contents": "b"})", false,
         "invalid args `path` for command `write_text_file`: invalid type: integer `5`, "
         "expected a string"},
        {"write_text_file", R"({"path": null, "contents": "b"})", false,
         "invalid args `path` for command `write_text_file`: invalid type: null, expected a "
         "string"},
        {"write_text_file", R"({"path": "a", "contents": true})", false,
         "invalid args `contents` for command `write_text_file`: invalid type: boolean `true`, "
         "expected a string"},
        {"write_text_file", R"({"path": "a", "contents": 1.5})", false,
         "invalid args `contents` for command `write_text_file`: invalid type: floating point "
         "`1.5`, expected a string"},
        {"write_text_file", R"({"path": {}, "contents": "b"})", false,
         "invalid args `path` for command `write_text_file`: invalid type: map, expected a "
         "string"},
        {"write_text_file", R"({"path": ["a"], "contents": "b"})", false,
         "invalid args `path` for command `write_text_file`: invalid type: sequence, expected a "
         "string"},
        // The first key read decides: `path` is refused although `contents` is missing too.
        {"write_text_file", R"({"path": -3})", false,
         "invalid args `path` for command `write_text_file`: invalid type: integer `-3`, "
         "expected a string"},
        {"write_text_file", R"({"Path": "a", "contents": "b"})", false,
         "invalid args `path` for command `write_text_file`: command write_text_file missing "
         "required key path"},
        {"parse_flipkart_reports",
         R"({"ordersReportPath": "o.xlsx", "settlementReportPaths": "s.xlsx"})", false,
         "invalid args `settlementReportPaths` for command `parse_flipkart_reports`: invalid "
         "type: string \"s.xlsx\", expected a sequence"},
        {"parse_flipkart_reports",
         R"({"ordersReportPath": "o.xlsx", "settlementReportPaths": ["s.xlsx", 3]})", false,
         "invalid args `settlementReportPaths` for command `parse_flipkart_reports`: invalid "
         "type: integer `3`, expected a string"},
        {"parse_flipkart_reports",
         R"({"ordersReportPath": "o.xlsx", "settlementReportPaths": [], "adsReportPath": 7})",
         false,
         "invalid args `adsReportPath` for command `parse_flipkart_reports`: invalid type: "
         "integer `7`, expected a string"},
        {"parse_flipkart_reports", R"({"settlementReportPaths": []})", false,
         "invalid args `ordersReportPath` for command `parse_flipkart_reports`: command "
         "parse_flipkart_reports missing required key ordersReportPath"},
        // Accepted: an absent or null optional key, extra keys, any arguments of a command
        // that reads none.
        {"write_text_file", R"({"path": "a", "contents": "", "extra": 1})", false, nullptr},
        {"parse_flipkart_reports", R"({"ordersReportPath": "o", "settlementReportPaths": ["s"]})",
         false, nullptr},
        {"parse_flipkart_reports",
         R"({"ordersReportPath": "o", "settlementReportPaths": [], "adsReportPath": null})", false,
         nullptr},
        {"parse_sample_reports", R"([1, 2])", false, nullptr},
        {"parse_sample_reports", R"({})", true, nullptr},
    };
    // Every row repeats the whole dispatch from parsing, so rows share nothing but the reset
    // counter.
    for (const Case& c : cases) {
        // Names the failing row by command and argument text, since many rows share one command
        // name.
        SCOPED_TRACE(std::string(c.name) + " " + c.args);
        body_runs = 0;
        nlohmann::json args = nlohmann::json::parse(c.args);
        // Every name here is in the fake table, so an answer must always come back. An empty
        // result is kept for names the table lacks (see NamesMatchByteForByte).
        auto answer = dispatch_command(fake_table, CommandRequest{c.name, args, c.bytes});
        ASSERT_TRUE(answer.has_value());
        if (c.refusal == nullptr) {
            // Streaming error() into the failure message shows the refusal text if an accepted row
            // was refused.
            EXPECT_TRUE(answer->ok()) << answer->error();
            EXPECT_EQ(body_runs, 1);
        } else {
            ASSERT_FALSE(answer->ok());
            // Compared whole, so any change in the refusal wording, key choice or reason text
            // fails this row.
            EXPECT_EQ(answer->error(), c.refusal);
            // A refusal must come before the body: a run here would mean a body saw unchecked
            // arguments.
            EXPECT_EQ(body_runs, 0);
        }
    }
}

// A body that throws has still run once. Allocation failures (bad_alloc or length_error) get the
// entry's own text or "command NAME failed: there is not enough memory to run it.", and any other
// exception gets its what() text.
TEST(Dispatcher, BodyExceptionIsAnsweredAsTheCommandsMessage) {
    const struct {
        const char* name;
        const char* args;
        const char* message;
    } cases[] = {
        {"throwing_command", "{}",
         "command throwing_command failed: there is not enough memory to run it."},
        {"reading_command", R"({"path": "/tmp/orders.xlsx"})",
         "Failed to parse /tmp/orders.xlsx: there is not enough memory to read the orders "
         "report."},
        {"too_long_command", "{}",
         "command too_long_command failed: there is not enough memory to run it."},
        {"failing_command", "{}", "command failing_command failed: the disk went away"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        body_runs = 0;
        const nlohmann::json args = nlohmann::json::parse(c.args);
        // Built without the bytes flag, since these bodies read no keys and only the failure path
        // is under test.
        auto answer = dispatch_command(fake_table, CommandRequest{c.name, args});
        ASSERT_TRUE(answer.has_value());
        ASSERT_FALSE(answer->ok());
        EXPECT_EQ(answer->error(), c.message);
        EXPECT_EQ(body_runs, 1);
    }
}

// Every real command answers an allocation failure in its own wording, naming what it reads.
TEST(Dispatcher, RealCommandsWordTheirOutOfMemoryAnswers) {
    // One argument object serves every out-of-memory function; of the expected texts, only the
    // write_text_file answer quotes its path.
    const nlohmann::json args = {{"path", "/tmp/report.csv"}};
    // Keyed by command name. An entry with no row fails the find below, and a row for a command
    // the table no longer has is caught by the size check after the loop.
    const std::map<std::string_view, std::string> expected = {
        {"parse_amazon_reports",
         "Failed to parse the reports: there is not enough memory to read the orders and "
         "transactions reports."},
        {"preview_orders_file",
         "Could not read that file: there is not enough memory to read the orders report."},
        {"preview_transactions_file",
         "Could not read that file: there is not enough memory to read the transactions "
         "report."},
        {"parse_flipkart_reports",
         "Failed to parse the reports: there is not enough memory to read the orders and "
         "settlement reports."},
        {"count_flipkart_orders_rows",
         "Failed to parse the orders report: there is not enough memory to read the orders "
         "report."},
        {"count_flipkart_settlement_rows",
         "Failed to parse the settlement report: there is not enough memory to read the "
         "settlement report."},
        {"parse_sample_reports",
         "Could not prepare the demo report: there is not enough memory to read the sample "
         "reports."},
        {"write_sample_files_to",
         "Could not write the sample files: there is not enough memory to write them."},
        {"write_text_file",
         "Could not write /tmp/report.csv: there is not enough memory to write it."},
    };
    // Each real entry must carry an out-of-memory function; calling it directly checks the wording
    // without forcing an allocation failure.
    for (const CommandEntry& entry : command_table()) {
        SCOPED_TRACE(entry.name);
        ASSERT_NE(entry.out_of_memory, nullptr)
            << "give the command's entry in src/lib/commands.cpp its out-of-memory answer";
        const auto found = expected.find(entry.name);
        ASSERT_NE(found, expected.end()) << "add the command's out-of-memory answer to this test";
        EXPECT_EQ(entry.out_of_memory(args), found->second);
    }
    // With the find above and unique table names, equal sizes mean the table and this map name
    // exactly the same commands.
    EXPECT_EQ(command_table().size(), expected.size());
}

// The real table: each of the nine names reads its keys in order, refused before its body runs.
TEST(Dispatcher, RealTableReadsEachCommandsKeys) {
    // No bytes flag: every row is a JSON-arguments call to the real table that must be refused.
    struct RealCase {
        const char* name;
        const char* args;
        const char* refusal;
    };
    // Commands reading several keys get one row per key position, showing the keys are checked in
    // declared order, e.g. a missing ordersReportPath is reported before transactionsReportPath.
    const RealCase cases[] = {
        {"preview_orders_file", R"({"Path": "a.txt"})",
         "invalid args `path` for command `preview_orders_file`: command preview_orders_file "
         "missing required key path"},
        {"preview_transactions_file", R"({"path": 1})",
         "invalid args `path` for command `preview_transactions_file`: invalid type: integer "
         "`1`, expected a string"},
        {"parse_amazon_reports", R"({"transactionsReportPath": "t.csv"})",
         "invalid args `ordersReportPath` for command `parse_amazon_reports`: command "
         "parse_amazon_reports missing required key ordersReportPath"},
        {"parse_amazon_reports", R"({"ordersReportPath": "o.txt"})",
         "invalid args `transactionsReportPath` for command `parse_amazon_reports`: command "
         "parse_amazon_reports missing required key transactionsReportPath"},
        {"parse_flipkart_reports", R"({"ordersReportPath": "o", "settlementReportPaths": "s"})",
         "invalid args `settlementReportPaths` for command `parse_flipkart_reports`: invalid "
         "type: string \"s\", expected a sequence"},
        {"parse_flipkart_reports",
         R"({"ordersReportPath": "o", "settlementReportPaths": [], "adsReportPath": false})",
         "invalid args `adsReportPath` for command `parse_flipkart_reports`: invalid type: "
         "boolean `false`, expected a string"},
        {"count_flipkart_orders_rows", R"({})",
         "invalid args `path` for command `count_flipkart_orders_rows`: command "
         "count_flipkart_orders_rows missing required key path"},
        {"count_flipkart_settlement_rows", R"({"path": null})",
         "invalid args `path` for command `count_flipkart_settlement_rows`: invalid type: null, "
         "expected a string"},
        {"write_sample_files_to", R"({"path": "/tmp"})",
         "invalid args `dir` for command `write_sample_files_to`: command write_sample_files_to "
         "missing required key dir"},
        {"write_text_file", R"({"contents": "x"})",
         "invalid args `path` for command `write_text_file`: command write_text_file missing "
         "required key path"},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args);
        nlohmann::json args = nlohmann::json::parse(c.args);
        // The one-argument overload dispatches against the real table, not the fake one.
        auto answer = dispatch_command(CommandRequest{c.name, args});
        ASSERT_TRUE(answer.has_value());
        ASSERT_FALSE(answer->ok());
        EXPECT_EQ(answer->error(), c.refusal);
    }
    std::set<std::string_view> names;
    std::set<std::string_view> refused;
    // Gathers which commands have at least one refusal row, to check coverage below.
    for (const RealCase& c : cases) refused.insert(c.name);
    for (const CommandEntry& entry : command_table()) {
        names.insert(entry.name);
        // A command that declares arguments but has no row would have its checks untested, so the
        // test fails until a row is added.
        if (!entry.args.empty()) {
            EXPECT_TRUE(refused.contains(entry.name))
                << entry.name << " takes arguments: add a row for it to `cases` above";
        }
    }
    // The exact name set, so adding, renaming or removing a command fails here with instructions.
    EXPECT_EQ(names, (std::set<std::string_view>{
                         "preview_orders_file", "preview_transactions_file", "parse_amazon_reports",
                         "parse_flipkart_reports", "count_flipkart_orders_rows",
                         "count_flipkart_settlement_rows", "parse_sample_reports",
                         "write_sample_files_to", "write_text_file"}))
        << "The command table changed: name the new command here, give it a row in `cases` above "
           "and, if it reads a report file, a case in tests/lib/report_paths_test.cpp.";
}

// Each real body reads exactly the keys its entry declares: given those and nothing else, it
// reaches its work, which answers its own failure for a folder that is not there. A key read that
// the entry does not declare would instead surface as "command {} failed: ...".
TEST(Dispatcher, RealBodiesReadOnlyTheirDeclaredKeys) {
    // A path under a folder expected not to exist, so each body fails inside its own work instead
    // of reading or writing real files.
    const std::string absent = "/nonexistent-zentally-folder/file";
    for (const CommandEntry& entry : command_table()) {
        if (entry.args.empty()) continue;  // nothing to read, and the demo would run for real
        SCOPED_TRACE(std::string(entry.name));
        nlohmann::json args = nlohmann::json::object();
        // Only text and text_list keys are filled. optional_text keys are left out, which
        // validation accepts as absent.
        for (const ArgSpec& spec : entry.args) {
            if (spec.kind == ArgKind::text) args[std::string(spec.key)] = absent;
            // A braced single value makes a one-element JSON array, the shape a text_list key
            // needs.
            if (spec.kind == ArgKind::text_list) args[std::string(spec.key)] = {absent};
        }
        // Declared keys are all present and well typed, so the dispatch passes validation and
        // reaches the body.
        auto answer = dispatch_command(CommandRequest{entry.name, args});
        ASSERT_TRUE(answer.has_value());
        ASSERT_FALSE(answer->ok());
        // The generic "command NAME failed" text would mean the body threw, for instance on an
        // undeclared key it read.
        EXPECT_EQ(answer->error().find("command " + std::string(entry.name) + " failed"),
                  std::string::npos)
            << answer->error();
        // An argument refusal here would mean the filled keys did not satisfy the entry's own
        // declarations.
        EXPECT_EQ(answer->error().find("invalid args"), std::string::npos) << answer->error();
    }
}

// Lookup is exact: case changes, surrounding spaces, other separators, camel case, the empty name
// and a prefixed name all miss.
TEST(Dispatcher, NamesMatchByteForByte) {
    nlohmann::json args = {{"path", "a"}, {"contents", "b"}};
    for (const char* name :
         {"Write_text_file", "write_text_file ", " write_text_file", "WRITE_TEXT_FILE",
          "write-text-file", "writeTextFile", "", "plugin:write_text_file"}) {
        SCOPED_TRACE(name);
        body_runs = 0;
        // A miss gives an empty result rather than an error answer, and no body runs.
        EXPECT_FALSE(dispatch_command(fake_table, CommandRequest{name, args}).has_value());
        EXPECT_EQ(body_runs, 0);
    }
}

// The real table through the router: unknown names get the router's text with the name as sent.
struct RecordingHost : platform::Host {
    // Runs each posted task at once on the calling thread instead of queueing it.
    void post_to_main(std::function<void()> task) override { task(); }
    // Events and channel messages are dropped; these tests look only at answers.
    void emit(const std::string&, const platform::Json&) override {}
    void send_channel(std::uint64_t, const platform::Json&) override {}
};

TEST(Dispatcher, UnknownNamesAnswerNotFoundThroughTheRouter) {
    RecordingHost host;
    platform::Router router(platform::Acl{}, host, 1);
    // Hands the dispatcher's handler to the router as its program handler, so names resolve
    // through the real table.
    router.set_program_handler(dispatcher_handler());
    for (const char* name : {"Write_text_file", "write_text_file ", "no_such_command"}) {
        SCOPED_TRACE(name);
        platform::Answer answer;
        // The callback stores the answer, which is checked right after invoke.
        router.invoke(platform::Request{name, nlohmann::json::object()},
                      [&](platform::Answer a) { answer = std::move(a); });
        EXPECT_FALSE(answer.ok);
        // The router's text quotes the name exactly as sent, trailing space included.
        EXPECT_EQ(answer.text, "Command " + std::string(name) + " not found");
    }
}

// A second entry of one name would never be reached.
TEST(Dispatcher, TableNamesAreUnique) {
    std::set<std::string_view> seen;
    for (const CommandEntry& entry : command_table()) {
        SCOPED_TRACE(std::string(entry.name));
        // insert() reports false for a name already seen, i.e. a duplicate entry.
        EXPECT_TRUE(seen.insert(entry.name).second);
    }
    // Keeps an empty table from passing the uniqueness check trivially.
    EXPECT_TRUE(seen.contains("write_text_file"));
}

}  // namespace
}  // namespace zt
