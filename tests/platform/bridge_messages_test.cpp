#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/answer_store.hpp"
#include "platform/bridge.hpp"

namespace {

using zt::platform::Json;

TEST(BridgeMessages, ReadsCommandAndArguments) {
    struct Case {
        std::string text;
        std::string name;
        Json args;
    };
    const std::vector<Case> cases{
        {R"({"cmd":"plugin:app|version","args":{}})", "plugin:app|version", Json::object()},
        {R"({"cmd":"plugin:app|version"})", "plugin:app|version", Json::object()},
        {R"({"cmd":"write_text_file","args":{"path":"/tmp/a.csv","contents":"₹1,234"}})",
         "write_text_file", Json{{"path", "/tmp/a.csv"}, {"contents", "₹1,234"}}},
        // what the page sent reaches the router unchanged, for its own refusals
        {R"({"cmd":"preview_orders_file","args":null})", "preview_orders_file", nullptr},
        {R"({"cmd":"preview_orders_file","args":[1,2]})", "preview_orders_file", Json{1, 2}},
        {R"({"cmd":"Preview_Orders_File ","args":{}})", "Preview_Orders_File ", Json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zt::platform::Result<zt::platform::Request> message =
            zt::platform::parse_bridge_message(c.text);
        ASSERT_TRUE(message) << message.error();
        EXPECT_EQ(message->name, c.name);
        EXPECT_EQ(message->args, c.args);
        EXPECT_FALSE(message->bytes_payload);
    }
}

TEST(BridgeMessages, RefusesWhatIsNoCommandRequest) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "The call is not a command request."},
        {"plugin:app|version", "The call is not a command request."},
        {R"(["plugin:app|version"])", "The call is not a command request."},
        {R"({"cmd":"x",)", "The call is not a command request."},
        {R"({"args":{}})", "The call names no command."},
        {R"({"cmd":7})", "The call names no command."},
        {R"({"cmd":null})", "The call names no command."},
        {R"({"cmd":"plugin:app|version","args":)" + std::string(100000, '[') +
             std::string(100000, ']') + "}",
         "The call is nested more than 64 levels deep."},
        {std::string((256 << 20) + 1, ' '), "The call is larger than 256 MB."},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(zt::platform::parse_bridge_message(text).error(), message);
    }
}

// One string argument may follow the message's JSON unescaped, after a line feed; it takes the
// place of {"__VERBATIM__": 0}. Without that placeholder the text is read as one JSON text.
TEST(BridgeMessages, TextAfterTheMessageTakesThePlaceholdersPlace) {
    struct Case {
        std::string text;
        Json args;  // null: refused
    };
    const std::vector<Case> cases{
        {"{\"cmd\":\"c\",\"args\":{\"values\":[1,{\"__VERBATIM__\":0}]}}\n{\"k\":\"a\\\"b\"}",
         Json{{"values", {1, "{\"k\":\"a\\\"b\"}"}}}},
        {"{\"cmd\":\"c\",\"args\":{\"v\":{\"__VERBATIM__\":0}}}\nline\nnext\n",
         Json{{"v", "line\nnext\n"}}},
        {"{\"cmd\":\"c\",\"args\":{\"v\":{\"__VERBATIM__\":0}}}\n", Json{{"v", ""}}},
        // only the first placeholder is the text
        {"{\"cmd\":\"c\",\"args\":[{\"__VERBATIM__\":0},{\"__VERBATIM__\":0}]}\nx",
         Json{"x", {{"__VERBATIM__", 0}}}},
        // no text after the JSON: the placeholder is what the page sent
        {R"({"cmd":"c","args":{"v":{"__VERBATIM__":0}}})", Json{{"v", {{"__VERBATIM__", 0}}}}},
        // JSON with line breaks of its own
        {"{\n\"cmd\": \"c\",\n\"args\": {\"n\": 1}\n}\n", Json{{"n", 1}}},
        {"{\"cmd\":\"c\",\"args\":{\"n\":1}}\nnot json", nullptr},
        {"{\"cmd\":\"c\",\"args\":{\"v\":{\"__VERBATIM__\":1}}}\nx", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zt::platform::Result<zt::platform::Request> message =
            zt::platform::parse_bridge_message(c.text);
        if (c.args.is_null()) {
            EXPECT_EQ(message.error(), "The call is not a command request.");
            continue;
        }
        ASSERT_TRUE(message) << message.error();
        EXPECT_EQ(message->name, "c");
        EXPECT_EQ(message->args, c.args);
    }
}

// A kept answer's text takes the place of {"__ANSWER__": i}, for the i-th ticket of the message's
// "answers", and is then let go; a ticket that is gone refuses the call with the sentence the
// page's runtime knows (it then writes the value out instead).
TEST(BridgeMessages, KeptAnswersTakeTheirPlaceholdersPlaceOnce) {
    using zt::platform::kept_answers;
    using zt::platform::parse_bridge_message;
    const std::string report = R"({"skuBreakdown":[{"sku":"A\"1"}]})";
    const std::string ticket = kept_answers().put(report);
    ASSERT_EQ(ticket.size(), 32u);
    const std::string message =
        R"({"cmd":"c","args":{"values":[1,{"__ANSWER__":0},{"__ANSWER__":1}]},"answers":[")" +
        ticket + "\"]}";
    zt::platform::Result<zt::platform::Request> first = parse_bridge_message(message);
    ASSERT_TRUE(first) << first.error();
    // an index past the list is left as the page sent it
    EXPECT_EQ(first->args, (Json{{"values", {1, report, {{"__ANSWER__", 1}}}}}));
    EXPECT_EQ(parse_bridge_message(message).error(), zt::platform::answer_gone_message);

    // with a text after the JSON as well
    const std::string again = kept_answers().put(report);
    zt::platform::Result<zt::platform::Request> both = parse_bridge_message(
        R"({"cmd":"c","args":[{"__VERBATIM__":0},{"__ANSWER__":0}],"answers":[")" + again +
        "\"]}\nplain");
    ASSERT_TRUE(both) << both.error();
    EXPECT_EQ(both->args, (Json{"plain", report}));

    // without "answers" the placeholder is what the page sent
    zt::platform::Result<zt::platform::Request> plain =
        parse_bridge_message(R"({"cmd":"c","args":{"v":{"__ANSWER__":0}}})");
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->args, (Json{{"v", {{"__ANSWER__", 0}}}}));

    // only the latest few are kept
    const std::string oldest = kept_answers().put("1");
    for (std::size_t i = 0; i < zt::platform::AnswerStore::kept; ++i) kept_answers().put("2");
    EXPECT_FALSE(kept_answers().take(oldest));
}

// The text after the JSON is no JSON of the request: only the JSON's nesting counts.
TEST(BridgeMessages, LimitsJudgeTheJsonBeforeTheText) {
    const std::string deep_text(100, '[');
    zt::platform::Result<zt::platform::Request> carried = zt::platform::parse_bridge_message(
        "{\"cmd\":\"c\",\"args\":{\"v\":{\"__VERBATIM__\":0}}}\n" + deep_text);
    ASSERT_TRUE(carried) << carried.error();
    EXPECT_EQ(carried->args, (Json{{"v", deep_text}}));

    const std::string deep_json = std::string(70, '[') + std::string(70, ']');
    EXPECT_EQ(zt::platform::parse_bridge_message("{\"cmd\":\"c\",\"args\":[{\"__VERBATIM__\":0}," +
                                                 deep_json + "]}\nx")
                  .error(),
              "The call is nested more than 64 levels deep.");
}

TEST(BridgeMessages, PeeksTheCommandNameOfTheRuntimesMessages) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {R"({"cmd":"plugin:sql|execute","args":{}})", "plugin:sql|execute"},
        {R"({"cmd":"","args":{}})", ""},
        {R"({"cmd":"plugin:sql|execute)", std::nullopt},
        {R"({"cmd":"plugin:sql\u007cexecute","args":{}})", std::nullopt},
        {R"({ "cmd":"plugin:sql|execute"})", std::nullopt},
        {R"({"args":{},"cmd":"plugin:sql|execute"})", std::nullopt},
        {"{\"cmd\":\"a\nb\"}", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, name] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(zt::platform::peek_command_name(text), name);
    }
}

TEST(BridgeMessages, OnlyTheAppOriginCounts) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"app://localhost", true},
        {"app://localhost/", true},
        {"app://localhost/index.html", true},
        {"app://localhost/assets/index.js?x=1", true},
        {"app://localhost#upload", true},
        {"app://localhost?view=upload", true},
        {"app://localhost.example.com/", false},
        {"app://localhostile/", false},
        {"app://localhost:8080/", false},
        {"app://evil/", false},
        {"http://localhost/", false},
        {"https://app://localhost/", false},
        {"file:///home/seller/orders.txt", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& [uri, allowed] : cases) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(zt::platform::is_app_uri(uri), allowed);
    }
}

}  // namespace
