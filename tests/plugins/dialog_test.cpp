/*
 * Checks how the dialog plugin turns a page request's arguments into file and message dialog
 * requests. Each case wraps its arguments in a Request, parses them with parse_file_request or
 * parse_message_request, and compares either request_json of the result or the exact refusal text.
 * The expected objects show the defaults the parser fills in and how it normalizes extensions. The
 * error cases fix the wording of every refusal.
 */
#include "platform/plugins/dialog/dialog.hpp"

#include <gtest/gtest.h>

namespace zt::platform::dialog {
namespace {

// The request always carries the open command's name. The action is passed to the parser
// separately, and save cases still report `save` in their errors, so the action alone decides the
// command.
Request open_request(const Json& args) {
    return Request{"plugin:dialog|open", args, false};
}

TEST(DialogOptions, ReadsTheOpenAndSaveOptions) {
    struct Case {
        FileAction action;
        Json args;
        Json expected;  // request_json of the parsed request
    };
    // A missing title or defaultPath comes back as JSON null, not as an absent key, so each
    // expected object spells them out.
    const Json none = nullptr;
    // Empty args and `options: null` give the same all-default request. In the third case the
    // extension ".XLS" loses its leading dot but keeps its case, so {"xlsx", ".XLS"} becomes
    // {"xlsx", "XLS"}.
    const Case cases[] = {
        {FileAction::open,
         Json::object(),
         {{"command", "open"},
          {"title", none},
          {"defaultPath", none},
          {"multiple", false},
          {"directory", false},
          {"filters", Json::array()}}},
        {FileAction::open,
         {{"options", nullptr}},
         {{"command", "open"},
          {"title", none},
          {"defaultPath", none},
          {"multiple", false},
          {"directory", false},
          {"filters", Json::array()}}},
        {FileAction::open,
         {{"options",
           {{"multiple", true},
            {"filters", {{{"name", "Settlement report"}, {"extensions", {"xlsx", ".XLS"}}}}}}}},
         {{"command", "open"},
          {"title", none},
          {"defaultPath", none},
          {"multiple", true},
          {"directory", false},
          {"filters", {{{"name", "Settlement report"}, {"extensions", {"xlsx", "XLS"}}}}}}},
        {FileAction::open,
         {{"options", {{"directory", true}, {"title", "Where should the two files go?"}}}},
         {{"command", "open"},
          {"title", "Where should the two files go?"},
          {"defaultPath", none},
          {"multiple", false},
          {"directory", true},
          {"filters", Json::array()}}},
        // The save dialog has no multiple or folder choice, whatever the page sends.
        {FileAction::save,
         {{"options",
           {{"defaultPath", "zentally-report.csv"},
            {"multiple", true},
            {"filters", {{{"name", "CSV spreadsheet"}, {"extensions", {"csv"}}}}}}}},
         {{"command", "save"},
          {"title", none},
          {"defaultPath", "zentally-report.csv"},
          {"multiple", false},
          {"directory", false},
          {"filters", {{{"name", "CSV spreadsheet"}, {"extensions", {"csv"}}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        Result<FileRequest> parsed = parse_file_request(c.action, open_request(c.args));
        // ASSERT rather than EXPECT, because dereferencing a failed Result on the next line would
        // be meaningless. The stream prints the parser's reason.
        ASSERT_TRUE(parsed) << parsed.error();
        // The whole normalized object is compared, so an extra or renamed key fails the case as
        // well.
        EXPECT_EQ(request_json(*parsed), c.expected);
    }
}

TEST(DialogOptions, RefusesMalformedOptions) {
    struct Case {
        FileAction action;
        Json args;
        const char* error;
    };
    // Errors read "invalid args `<key>` for command `<action>`: <reason>", and the key names the
    // innermost field at fault. A filter that is not an object reports `filters`. A filter without
    // extensions, or with a non-string one, reports `extensions`.
    const Case cases[] = {
        {FileAction::open,
         {{"options", "x"}},
         "invalid args `options` for command `open`: invalid type: string \"x\", expected a map"},
        {FileAction::open,
         {{"options", {{"title", 3}}}},
         "invalid args `title` for command `open`: invalid type: integer `3`, expected a string"},
        {FileAction::open,
         {{"options", {{"multiple", "yes"}}}},
         "invalid args `multiple` for command `open`: invalid type: string \"yes\", expected a "
         "boolean"},
        {FileAction::save,
         {{"options", {{"filters", {"csv"}}}}},
         "invalid args `filters` for command `save`: each filter is an object with a name and a "
         "list of extensions"},
        {FileAction::save,
         {{"options", {{"filters", {{{"name", "CSV"}}}}}}},
         "invalid args `extensions` for command `save`: command save missing required key "
         "extensions"},
        {FileAction::save,
         {{"options", {{"filters", {{{"name", "CSV"}, {"extensions", {1}}}}}}}},
         "invalid args `extensions` for command `save`: invalid type: integer `1`, expected a "
         "string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        Result<FileRequest> parsed = parse_file_request(c.action, open_request(c.args));
        // Both checks run for each case, so a wrong message shows even when the refusal itself is
        // right.
        EXPECT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(DialogOptions, ReadsMessageDialogs) {
    // The message command takes its fields directly in args, not under "options".
    Result<MessageRequest> parsed = parse_message_request(
        Request{"plugin:dialog|message",
                {{"message", "Saved."}, {"kind", "warning"}, {"cancelLabel", "No"}},
                false});
    ASSERT_TRUE(parsed) << parsed.error();
    // Title and okLabel default to null, and the given kind and cancelLabel are kept as sent.
    EXPECT_EQ(request_json(*parsed), (Json{{"command", "message"},
                                           {"message", "Saved."},
                                           {"title", nullptr},
                                           {"kind", "warning"},
                                           {"okLabel", nullptr},
                                           {"cancelLabel", "No"}}));
    struct Case {
        Json args;
        const char* error;
    };
    // Message is the only required key here. Kind is limited to info, warning or error, so
    // "question" is refused.
    const Case cases[] = {
        {Json::object(),
         "invalid args `message` for command `message`: command message missing required key "
         "message"},
        {{{"message", "x"}, {"kind", "question"}},
         "invalid args `kind` for command `message`: expected \"info\", \"warning\" or \"error\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        Result<MessageRequest> refused =
            parse_message_request(Request{"plugin:dialog|message", c.args, false});
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.error(), c.error);
    }
}

}  // namespace
}  // namespace zt::platform::dialog
