/*
 * Tests the request limits. request_limit_refusal judges raw text by bracket depth and byte size,
 * nested_deeper_than measures an already parsed Json value, and headless::serve applies the limits
 * line by line while it reads JSON requests from a stream and writes one answer line for each. The
 * headless tests drive a Router whose program handler echoes the arguments or their length, so
 * each answer shows what reached it and that a refused line does not stop the ones after it.
 */
#include "platform/request_limits.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.hpp"

namespace zt::platform {
namespace {

// Wraps inside in depth levels of empty arrays, e.g. nested(2) is "[[]]".
std::string nested(std::size_t depth, std::string_view inside = "") {
    return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

TEST(RequestLimits, DepthAndSizeOfTheText) {
    // A depth of 4 and 64 bytes keep the cases short.
    const RequestLimits small{4, 64};
    struct Case {
        std::string text;
        std::optional<std::string> refusal;
    };
    // Text that is not JSON is not refused here; only bracket depth outside strings and length are
    // judged.
    const std::vector<Case> cases{
        {nested(4), std::nullopt},
        {nested(5), "nested more than 4 levels deep"},
        {R"({"a":{"b":[{"c":1}]}})", std::nullopt},
        {R"({"a":{"b":[{"c":[]}]}})", "nested more than 4 levels deep"},
        // brackets inside strings are text, escaped quotes included
        {R"(["[[[[[[", "\"[[[[[[", "{{{{\\"])", std::nullopt},
        {R"(["\\", [[[[]]]]])", "nested more than 4 levels deep"},
        // closers that open nothing make no room for deeper nesting
        {"]]]]" + nested(5), "nested more than 4 levels deep"},
        {"not json at all", std::nullopt},
        {std::string(64, ' '), std::nullopt},
        {std::string(65, ' '), "larger than 64 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(request_limit_refusal(c.text, small), c.refusal);
    }
    // With the default limits, 64 levels pass and 100000 are refused.
    EXPECT_EQ(request_limit_refusal(nested(100000)), "nested more than 64 levels deep");
    EXPECT_EQ(request_limit_refusal(nested(64)), std::nullopt);
    // The default byte limit is worded in MB.
    EXPECT_EQ(size_refusal(RequestLimits{}.max_bytes), "larger than 256 MB");
}

TEST(RequestLimits, DepthOfAParsedValue) {
    // A scalar has depth 0; each array or object adds one level, so [1, {"a": [2, [[]]]}] is 5
    // deep: deeper than 4 but not than 5.
    EXPECT_FALSE(nested_deeper_than(Json::parse("7"), 0));
    EXPECT_FALSE(nested_deeper_than(Json::parse(nested(64)), 64));
    EXPECT_TRUE(nested_deeper_than(Json::parse(nested(65)), 64));
    EXPECT_TRUE(nested_deeper_than(Json::parse(R"([1, {"a": [2, [[]]]}])"), 4));
    EXPECT_FALSE(nested_deeper_than(Json::parse(R"([1, {"a": [2, [[]]]}])"), 5));
    EXPECT_TRUE(nested_deeper_than(Json::parse(nested(100000)), 64));
}

// Requests past the limits are refused line by line; the host goes on with the next one.
TEST(RequestLimits, HeadlessHostRefusesALineAndServesTheNext) {
    headless::HeadlessHost host;
    Router router(Acl{}, host, 1);
    router.set_program_handler(
        [](const Request& r) -> std::optional<Answer> { return answer_json(r.args); });
    // Depth 64 and 250000 bytes: the line of about 240000 bytes fits, the one of about 300000 does
    // not.
    const RequestLimits limits{64, 250000};
    const std::string long_text(300000, 'x');
    const std::string fits = R"({"id":4,"cmd":"echo","args":")" + std::string(240000, 'y') + "\"}";
    struct Step {
        std::string line;
        std::string answer;
    };
    // The request object is itself one level, so args of nested(64) make 65 and are refused while
    // nested(63) fits; refused lines answer with a null id.
    const std::vector<Step> script{
        {R"({"id":1,"cmd":"echo","args":)" + nested(100000) + "}",
         R"({"id":null,"ok":false,"error":"invalid request: the line is nested more than 64 levels deep"})"},
        {R"({"id":2,"cmd":"echo","args":[1]})", R"({"id":2,"ok":true,"value":[1]})"},
        {R"({"id":3,"cmd":"echo","args":")" + long_text + "\"}",
         R"({"id":null,"ok":false,"error":"invalid request: the line is larger than 250000 bytes"})"},
        {fits, R"({"id":4,"ok":true,"value":")" + std::string(240000, 'y') + "\"}"},
        {R"({"id":5,"cmd":"echo","args":)" + nested(64) + "}",
         R"({"id":null,"ok":false,"error":"invalid request: the line is nested more than 64 levels deep"})"},
        {R"({"id":6,"cmd":"echo","args":)" + nested(63) + "}",
         R"({"id":6,"ok":true,"value":)" + nested(63) + "}"},
    };
    std::string input;
    for (const Step& step : script) input += step.line + '\n';
    input += R"({"id":7,"cmd":"echo"})";  // the last line needs no line break
    std::istringstream in(input);
    std::ostringstream out;
    // serve returns 0 after the whole input even though some lines were refused.
    EXPECT_EQ(headless::serve(router, host, in, out, limits), 0);

    std::istringstream answers(out.str());
    std::string line;
    for (const Step& step : script) {
        SCOPED_TRACE(step.line.substr(0, 40));
        ASSERT_TRUE(std::getline(answers, line));
        EXPECT_EQ(line, step.answer);
    }
    ASSERT_TRUE(std::getline(answers, line));
    // A call without args reaches the handler as an empty object.
    EXPECT_EQ(line, R"({"id":7,"ok":true,"value":{}})");
    EXPECT_FALSE(std::getline(answers, line));
}

// Lines are read in chunks of 64 KiB: lines around that size and far past it are read whole.
TEST(RequestLimits, HeadlessHostReadsLongLinesWhole) {
    headless::HeadlessHost host;
    Router router(Acl{}, host, 1);
    router.set_program_handler([](const Request& r) -> std::optional<Answer> {
        // Answers the length of the string argument, so each answer shows whether the line was
        // read whole.
        return answer_json(r.args.get<std::string>().size());
    });
    const std::string head = R"({"id":0,"cmd":"size","args":")";
    const std::string tail = "\"}\r";  // the carriage return is stored with the line
    std::string input;
    std::string expected;
    // Sizes sit one below, at and one above the 64 KiB chunk of 65536 bytes, plus one several
    // chunks long; each counts the whole line before its line feed, carriage return included.
    for (std::size_t line_size : {65534u, 65535u, 65536u, 65537u, 300000u}) {
        // The number of z characters the handler should count, e.g. 65536 minus the head and tail.
        const std::size_t size = line_size - head.size() - tail.size();
        input += head + std::string(size, 'z') + tail + '\n';
        expected += R"({"id":0,"ok":true,"value":)" + std::to_string(size) + "}\n";
    }
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_EQ(headless::serve(router, host, in, out), 0);
    EXPECT_EQ(out.str(), expected);
}

}  // namespace
}  // namespace zt::platform
