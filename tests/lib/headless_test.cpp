/*
 * Runs the headless host binary end to end through `Child`: each test writes JSON request lines to
 * its input, closes the input, then reads the answer lines and checks the exit status. `Scratch`
 * gives each test a fresh directory, whose path is handed to `Child`. Requests are sent before
 * their answers are read, so the host must answer in request order and keep going after a bad
 * line. Each answer must echo the request's id exactly as given, whether it is a number, string,
 * array or object.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "child_process.hpp"

namespace zt::testing {
namespace {

namespace fs = std::filesystem;

// A unique directory under the system temp folder, removed with everything in it when the test
// ends, including whatever the child wrote there.
struct Scratch {
    fs::path root;
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "zt-headless-XXXXXX").string();
        // `mkdtemp` rewrites the trailing XXXXXX in place, so it needs the writable buffer of
        // `tmpl`; the returned name is then copied into `root`.
        root = mkdtemp(tmpl.data());
    }
    ~Scratch() { fs::remove_all(root); }
};

// An upsert keyed on (workspace_id, sku): request 3 inserts SKU-1 at 100, and request 4 overwrites
// it with 120.5, 12, 0, 0, so the later select finds one row holding the second values.
const char* const save_sku_cost =
    "INSERT INTO sku_costs\n(workspace_id, sku, cost_price, gst_percent, packing_cost, other_cost, "
    "updated_at)\nVALUES ($1, $2, $3, $4, $5, $6, datetime('now'))\nON CONFLICT(workspace_id, sku) "
    "DO UPDATE SET\ncost_price = $3,\ngst_percent = $4,\npacking_cost = $5,\nother_cost = $6,\n"
    "updated_at = datetime('now')";

// Quotes `s` as a JSON string, escaping only newline, double quote and backslash. For example, a
// value of x, newline, "y" becomes "x\n\"y\"", with a two-character \n.
std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
    }
    return out + "\"";
}

// One script through the real binary: answers in order, each with its request's id, with the
// texts the page would see; end of input exits with 0.
TEST(Headless, AnswersARequestScriptEndToEnd) {
    Scratch scratch;
    const std::string csv = (scratch.root / "report.csv").string();
    // The same `db` fragment is spliced into every sql request, so load, execute, select and close
    // all name one database.
    const std::string db = R"("db":"sqlite:sku_costs.db")";
    struct Step {
        std::string request;
        std::string answer;
    };
    // Each step pairs a request line with the exact answer line expected. A line that is not JSON
    // gets id null because no id can be read from it. Step 6 names workspace 2 and is expected to
    // fail a foreign key check.
    const std::vector<Step> script = {
        {R"({"id":1,"cmd":"plugin:app|version"})", R"({"id":1,"ok":true,"value":"3.10.1"})"},
        {R"(this is not json)",
         R"({"id":null,"ok":false,"error":"invalid request: the line is not JSON"})"},
        {R"({"id":"load","cmd":"plugin:sql|load","args":{)" + db + "}}",
         R"({"id":"load","ok":true,"value":"sqlite:sku_costs.db"})"},
        {R"({"id":3,"cmd":"plugin:sql|execute","args":{)" + db + R"(,"query":)" +
             json_string(save_sku_cost) + R"(,"values":[1,"SKU-1",100,18,5,2]}})",
         R"({"id":3,"ok":true,"value":[1,1]})"},
        {R"({"id":4,"cmd":"plugin:sql|execute","args":{)" + db + R"(,"query":)" +
             json_string(save_sku_cost) + R"(,"values":[1,"SKU-1",120.5,12,0,0]}})",
         R"({"id":4,"ok":true,"value":[1,1]})"},
        {R"({"id":5,"cmd":"plugin:sql|select","args":{)" + db +
             R"(,"query":"SELECT sku, cost_price, gst_percent, packing_cost, other_cost\nFROM sku_costs WHERE workspace_id = $1 ORDER BY sku ASC","values":[1]}})",
         R"({"id":5,"ok":true,"value":[{"sku":"SKU-1","cost_price":120.5,"gst_percent":12.0,"packing_cost":0.0,"other_cost":0.0}]})"},
        {R"({"id":6,"cmd":"plugin:sql|execute","args":{)" + db +
             R"j(,"query":"INSERT INTO sku_costs (workspace_id, sku) VALUES ($1, $2)","values":[2,"X"]}})j",
         R"({"id":6,"ok":false,"error":"error returned from database: (code: 787) FOREIGN KEY constraint failed"})"},
        {R"({"id":7,"cmd":"write_text_file","args":{"path":)" + json_string(csv) +
             R"(,"contents":"a,b\n"}})",
         R"({"id":7,"ok":true,"value":null})"},
        {R"({"id":8,"cmd":"write_text_file","args":{"path":"x"}})",
         R"({"id":8,"ok":false,"error":"invalid args `contents` for command `write_text_file`: command write_text_file missing required key contents"})"},
        {R"({"id":[9],"cmd":"write_text_file "})",
         R"({"id":[9],"ok":false,"error":"Command write_text_file  not found"})"},
        {R"({"id":10,"cmd":"plugin:process|exit","args":{"code":0}})",
         R"({"id":10,"ok":false,"error":"Command plugin:process|exit not allowed by ACL"})"},
        {R"({"id":11,"cmd":"plugin:sql|load","args":{}})",
         R"({"id":11,"ok":false,"error":"invalid args `db` for command `load`: command load missing required key db"})"},
        {R"({"id":{"n":12},"cmd":12})",
         R"({"id":{"n":12},"ok":false,"error":"invalid request: expected an object with \"id\", \"cmd\" (a string) and \"args\""})"},
        {R"({"id":13,"cmd":"plugin:sql|close","args":{}})", R"({"id":13,"ok":true,"value":true})"},
    };

    // Every request is written before any answer is read, and closing the input is what tells the
    // host that the script has ended.
    Child child(scratch.root.string());
    for (const Step& step : script) ASSERT_TRUE(child.send(step.request));
    child.close_input();
    for (const Step& step : script) {
        SCOPED_TRACE(step.request);
        std::string line;
        ASSERT_TRUE(child.read_line(line));
        EXPECT_EQ(line, step.answer);
    }
    std::string extra;
    // After the fourteen answers, the output must end with no further line.
    EXPECT_FALSE(child.read_line(extra)) << extra;
    EXPECT_EQ(child.wait(), 0);

    // Request 7's file must start with the UTF-8 byte order mark, followed by the contents exactly
    // as sent.
    std::ifstream written(csv, std::ios::binary);
    std::stringstream bytes;
    bytes << written.rdbuf();
    EXPECT_EQ(bytes.str(),
              "\xEF\xBB\xBF"
              "a,b\n");
}

// A request nested far past the limit is refused before the JSON library recurses into it, in
// its arguments, its id or a value bound to a statement; the host answers the next request.
TEST(Headless, DeeplyNestedRequestsAreRefusedAndTheNextAnswered) {
    Scratch scratch;
    // 100000 levels of nested arrays, far past the 64-level limit named in the refusal.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The refusal carries id null even when the id itself is ordinary, as in the first and third
    // requests.
    const std::string refused =
        R"({"id":null,"ok":false,"error":"invalid request: the line is nested more than 64 levels deep"})";
    const std::vector<std::string> requests{
        R"({"id":1,"cmd":"plugin:app|version","args":)" + deep + "}",
        R"({"id":)" + deep + R"(,"cmd":"plugin:app|version"})",
        R"({"id":3,"cmd":"plugin:sql|select","args":{"db":"sqlite:sku_costs.db","query":"SELECT $1 AS v","values":[)" +
            deep + "]}}",
    };
    Child child(scratch.root.string());
    // The database is loaded first so that each following "next" select has something to run
    // against.
    ASSERT_TRUE(
        child.send(R"({"id":0,"cmd":"plugin:sql|load","args":{"db":"sqlite:sku_costs.db"}})"));
    std::string line;
    ASSERT_TRUE(child.read_line(line));
    ASSERT_EQ(line, R"({"id":0,"ok":true,"value":"sqlite:sku_costs.db"})");
    // Each deep request is followed at once by a normal one, so a host that crashed or hung on the
    // deep line would fail the second read.
    for (const std::string& request : requests) {
        SCOPED_TRACE(request.substr(0, 60));
        ASSERT_TRUE(child.send(request));
        // This request is nested only a few levels, so it is under the limit. The bound array
        // [[1]] comes back as the text "[[1]]".
        ASSERT_TRUE(child.send(
            R"({"id":"next","cmd":"plugin:sql|select","args":{"db":"sqlite:sku_costs.db","query":"SELECT $1 AS v","values":[[[1]]]}})"));
        ASSERT_TRUE(child.read_line(line));
        EXPECT_EQ(line, refused);
        ASSERT_TRUE(child.read_line(line));
        EXPECT_EQ(line, R"({"id":"next","ok":true,"value":[{"v":"[[1]]"}]})");
    }
    child.close_input();
    EXPECT_EQ(child.wait(), 0);
}

// With no request at all, closing the input still ends the host with status 0.
TEST(Headless, EmptyInputExitsWithZero) {
    Scratch scratch;
    Child child(scratch.root.string());
    child.close_input();
    EXPECT_EQ(child.wait(), 0);
    // Nothing is created before the first load.
    EXPECT_FALSE(fs::exists(scratch.root / "com.zentally.app"));
}

}  // namespace
}  // namespace zt::testing
