#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        zt::platform::BridgeMessage message = zt::platform::parse_bridge_message(c.text);
        ASSERT_EQ(message.error, "");
        EXPECT_EQ(message.request.name, c.name);
        EXPECT_EQ(message.request.args, c.args);
        EXPECT_FALSE(message.request.bytes_payload);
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
        EXPECT_EQ(zt::platform::parse_bridge_message(text).error, message);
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
