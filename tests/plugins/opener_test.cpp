/*
 * Tests the opener plugin without launching anything. capturing_plugin builds it with a Launcher
 * whose two callbacks record each URL or path and answer with the failure set in Captured.
 * call_plugin runs one command with the scope taken from the program's own configuration. The
 * tests check which URLs the scope's prefixes let through, what happens with no scope, how
 * argument errors and launcher failures are worded, and the script the plugin injects for links
 * that open new windows.
 */
#include "platform/plugins/opener/opener.hpp"

#include <gtest/gtest.h>

#include "lib/program_setup.hpp"
#include "platform/config.hpp"
#include "support.hpp"

namespace zt::platform::opener {
namespace {

using testing::call_plugin;
using testing::RecordingHost;
using testing::TempDir;

// The opener's scope as the program's own permission list sets it.
Json program_scope() {
    // Parses the built-in configuration and takes the open_url permission's scope. A missing
    // permission gives null, which refuses every URL.
    Result<AppConfig> built = parse_config(program_config_json());
    const Permission* permission = built->acl.find("plugin:opener|open_url");
    return permission != nullptr ? permission->scope : Json(nullptr);
}

// Shared by both launcher callbacks. The URLs and paths pile up per call, and a set failure makes
// every launch fail with that text.
struct Captured {
    std::vector<std::string> urls;
    std::vector<std::string> revealed;
    std::optional<std::string> failure;
};

// A set failure becomes a failed Result with its text; otherwise the launch succeeds.
Result<void> answer(const Captured& captured) {
    if (captured.failure) return fail(*captured.failure);
    return {};
}

// The lambdas hold `captured` by reference, so it must outlive every call on the plugin. Each test
// declares it before the call in the same scope.
Plugin capturing_plugin(Captured& captured) {
    return make_opener_plugin(Launcher{[&captured](const std::string& url) {
                                           captured.urls.push_back(url);
                                           return answer(captured);
                                       },
                                       [&captured](const std::filesystem::path& path) {
                                           captured.revealed.push_back(path.string());
                                           return answer(captured);
                                       }});
}

// The prefixes keep the scope's order. The prefix is matched in any case, and the URL is then
// passed on unchanged. A space or newline anywhere refuses the URL even after a permitted prefix,
// and so do "https:" or "https:/" without both slashes.
TEST(Opener, OpensOnlyThePermittedSchemesInAnyCase) {
    const Json scope = program_scope();
    ASSERT_EQ(url_prefixes(scope),
              (std::vector<std::string>{"mailto:", "tel:", "http://", "https://"}));
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"mailto:seller@example.com", true},
        {"MAILTO:seller@example.com", true},
        {"tel:+919876543210", true},
        {"Tel:+919876543210", true},
        {"http://example.com/", true},
        {"HTTP://EXAMPLE.COM/", true},
        {"https://sellercentral.example.in/reports?x=1&y=%20", true},
        {"hTtPs://example.com", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"data:text/html,<b>hi</b>", false},
        {"DATA:text/plain,hi", false},
        {"https:example.com", false},
        {"https:/example.com", false},
        {" https://example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n", false},
        {"httpsx://example.com", false},
        {"ftp://example.com", false},
        {"//example.com", false},
        {"mailto", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Captured captured;
        RecordingHost host;
        Answer answer =
            call_plugin(capturing_plugin(captured), "open_url", {{"url", c.url}}, host, scope);
        if (c.opened) {
            EXPECT_TRUE(answer.ok) << answer.text;
            EXPECT_EQ(answer.text, "null");
            // The launcher receives the URL exactly as sent, mixed case included.
            EXPECT_EQ(captured.urls, std::vector<std::string>{c.url});
        } else {
            EXPECT_FALSE(answer.ok);
            // The refusal quotes the URL as given, and nothing reaches the launcher.
            EXPECT_EQ(answer.text, std::string("Not allowed to open url ") + c.url);
            EXPECT_TRUE(captured.urls.empty());
        }
    }
}

// With a null scope no prefix is permitted, so even https is refused.
TEST(Opener, RefusesEverythingWithoutAScope) {
    Captured captured;
    RecordingHost host;
    Answer answer = call_plugin(capturing_plugin(captured), "open_url",
                                {{"url", "https://example.com"}}, host, nullptr);
    EXPECT_EQ(answer.text, "Not allowed to open url https://example.com");
    EXPECT_TRUE(captured.urls.empty());
}

TEST(Opener, RefusalsAndFailuresOfOpenAndReveal) {
    TempDir dir;
    testing::write_file(dir / "report.csv", "a,b\n");
    const std::string file = (dir / "report.csv").string();
    const std::string missing = (dir / "gone.csv").string();
    struct Case {
        const char* command;
        Json args;
        std::optional<std::string> failure;  // what the launcher answers
        std::string answer;
        bool launched;
    };
    // A null "with" counts as absent. Any named program is refused before launching, and the
    // refusal text names it. A missing or non-string url is an argument error. A launcher failure
    // becomes "Could not open <url>: <reason>". Reveal checks that the path exists before
    // launching, so a missing file and a bare relative name are refused the same way.
    const Case cases[] = {
        {"open_url",
         {{"url", "https://example.com"}, {"with", nullptr}},
         std::nullopt,
         "null",
         true},
        {"open_url",
         {{"url", "https://example.com"}, {"with", "firefox"}},
         std::nullopt,
         "Not allowed to open url https://example.com with firefox",
         false},
        {"open_url", Json::object(), std::nullopt,
         "invalid args `url` for command `open_url`: command open_url missing required key url",
         false},
        {"open_url",
         {{"url", 5}},
         std::nullopt,
         "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string",
         false},
        {"open_url",
         {{"url", "https://example.com"}},
         "no handler",
         "Could not open https://example.com: no handler",
         true},
        {"reveal_item_in_dir", {{"path", file}}, std::nullopt, "null", true},
        {"reveal_item_in_dir",
         {{"path", file}},
         "no file manager",
         "Could not reveal " + file + ": no file manager",
         true},
        {"reveal_item_in_dir",
         {{"path", missing}},
         std::nullopt,
         "Could not reveal " + missing + ": no such file or folder",
         false},
        {"reveal_item_in_dir",
         {{"path", "report.csv"}},
         std::nullopt,
         "Could not reveal report.csv: no such file or folder",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        Captured captured;
        captured.failure = c.failure;
        RecordingHost host;
        Answer answer =
            call_plugin(capturing_plugin(captured), c.command, c.args, host, program_scope());
        // "null" is the success answer's text, so it stands for ok in the table.
        EXPECT_EQ(answer.ok, c.answer == "null");
        EXPECT_EQ(answer.text, c.answer);
        // Counts both lists together, since each case launches at most once.
        EXPECT_EQ(captured.urls.size() + captured.revealed.size(), c.launched ? 1u : 0u);
    }
}

TEST(Opener, NewWindowLinkScriptKnowsThePermittedPrefixes) {
    const std::string script = new_window_link_script({"mailto:", "HTTPS://"});
    EXPECT_NE(script.find(R"(const prefixes = ["mailto:","https://"];)"), std::string::npos);
    EXPECT_NE(script.find("plugin:opener|open_url"), std::string::npos);
    EXPECT_NE(script.find("'_blank'"), std::string::npos);
}

}  // namespace
}  // namespace zt::platform::opener
