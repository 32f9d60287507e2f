// The plugins as zentally-headless serves them to the page's integration tests.

#include <gtest/gtest.h>

#include "platform/plugins/dialog/dialog.hpp"
#include "support.hpp"

namespace zt::testing {
namespace {

// Reads the JSON-lines logs the headless host writes, one object per line. Json::parse throws on
// any line that is not JSON, which fails the test.
std::vector<Json> json_lines(const fs::path& path) {
    std::vector<Json> lines;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
}

// The headless host's answer line for a successful call, echoing the request id.
Json ok(const Json& id, const Json& value) {
    return {{"id", id}, {"ok", true}, {"value", value}};
}

// The answer line for a refused or failed call, with the error text in place of a value.
Json failed(const Json& id, const std::string& error) {
    return {{"id", id}, {"ok", false}, {"error", error}};
}

TEST(HeadlessDialogs, AnswerFromTheQueueInOrder) {
    TempDir dir;
    const fs::path answers = dir / "answers.jsonl";
    const fs::path log = dir / "dialogs.jsonl";
    // Four queue lines, one of them blank. The three calls below take the string, the array and
    // null, so the blank line is skipped and not counted as an answer.
    write_file(answers, "\"/data/orders.txt\"\n[\"/data/a.xlsx\",\"/data/b.xlsx\"]\n\nnull\n");
    // The environment points the host at the answer queue and the request log, both inside the
    // scratch folder that also serves as its data home.
    HeadlessChild headless(dir.path(), {{"ZENTALLY_DIALOG_ANSWERS", answers.string()},
                                        {"ZENTALLY_DIALOG_LOG", log.string()}});
    const Json orders_filter = {{"name", "Orders report"}, {"extensions", {"txt"}}};
    EXPECT_EQ(headless.call(1, "plugin:dialog|open", {{"options", {{"filters", {orders_filter}}}}}),
              ok(1, "/data/orders.txt"));
    EXPECT_EQ(headless.call(2, "plugin:dialog|open", {{"options", {{"multiple", true}}}}),
              ok(2, {"/data/a.xlsx", "/data/b.xlsx"}));
    // A queued null is passed back as the value null, like any other answer.
    EXPECT_EQ(headless.call(3, "plugin:dialog|open", {{"options", {{"directory", true}}}}),
              ok(3, nullptr));
    // Used up; a test may append more answers while the host runs.
    EXPECT_EQ(headless.call(4, "plugin:dialog|save", {{"options", Json::object()}}),
              failed(4, std::string(platform::dialog::no_answer_text)));
    {
        // The stream is closed at the end of this block, so the appended lines are on disk before
        // the next call reads them.
        std::ofstream more(answers, std::ios::app);
        more << "\"/out/report.csv\"\nnot json\n";
    }
    // The host reads past the end it had reached and takes the first appended line.
    EXPECT_EQ(
        headless.call(5, "plugin:dialog|save", {{"options", {{"defaultPath", "report.csv"}}}}),
        ok(5, "/out/report.csv"));
    // A message dialog draws from the same queue. Answers are numbered from 1 over non-blank
    // lines: orders, array, null, report, then "not json" as answer 5.
    EXPECT_EQ(headless.call(6, "plugin:dialog|message", {{"message", "Hi"}}),
              failed(6, "The queued dialog answer 5 is not JSON."));
    // A malformed request takes no answer from the queue.
    EXPECT_EQ(headless.call(7, "plugin:dialog|open", {{"options", {{"title", 1}}}}),
              failed(7,
                     "invalid args `title` for command `open`: invalid type: integer `1`, "
                     "expected a string"));

    // Six entries for calls 1 to 6. Calls 4 and 6 are logged even though they failed on the queue,
    // while call 7 was refused while parsing and never logged. So asked[3] is call 4 and asked[4]
    // is call 5.
    std::vector<Json> asked = json_lines(log);
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0]["filters"], Json::array({orders_filter}));
    EXPECT_EQ(asked[1]["multiple"], true);
    EXPECT_EQ(asked[2]["directory"], true);
    EXPECT_EQ(asked[4]["command"], "save");
    EXPECT_EQ(asked[4]["defaultPath"], "report.csv");
    EXPECT_EQ(asked[5]["command"], "message");
}

// With no answer queue in the environment, every dialog fails with the same text as an exhausted
// queue.
TEST(HeadlessDialogs, WithoutAQueueEveryDialogFails) {
    TempDir dir;
    HeadlessChild headless(dir.path(), {});
    EXPECT_EQ(headless.call("a", "plugin:dialog|open", Json::object()),
              failed("a", std::string(platform::dialog::no_answer_text)));
}

// Only the two allowed opener calls reach the log, in order. Process exit is refused by the
// permission list before any plugin runs.
TEST(HeadlessOpener, LaunchesNothingAndRecordsWhatItWouldOpen) {
    TempDir dir;
    const fs::path log = dir / "opened.jsonl";
    // Revealing needs an existing path, so the file is written before the call.
    write_file(dir / "report.csv", "x");
    HeadlessChild headless(dir.path(), {{"ZENTALLY_OPENER_LOG", log.string()}});
    EXPECT_EQ(headless.call(1, "plugin:opener|open_url", {{"url", "HTTPS://example.com/a"}}),
              ok(1, nullptr));
    EXPECT_EQ(headless.call(2, "plugin:opener|open_url", {{"url", "file:///etc/passwd"}}),
              failed(2, "Not allowed to open url file:///etc/passwd"));
    EXPECT_EQ(headless.call(3, "plugin:opener|reveal_item_in_dir",
                            {{"path", (dir / "report.csv").string()}}),
              ok(3, nullptr));
    EXPECT_EQ(headless.call(4, "plugin:process|exit", {{"code", 0}}),
              failed(4, "Command plugin:process|exit not allowed by ACL"));
    // The URL is logged exactly as sent, upper-case scheme included.
    EXPECT_EQ(json_lines(log),
              (std::vector<Json>{
                  {{"command", "open_url"}, {"url", "HTTPS://example.com/a"}},
                  {{"command", "reveal_item_in_dir"}, {"path", (dir / "report.csv").string()}}}));
}

}  // namespace
}  // namespace zt::testing
