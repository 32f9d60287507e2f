/*
 * Tests the event bridge. listen_command registers a handler id for an event name in an
 * EventRegistry and answers with the new listener id. event_delivery_script turns one event into a
 * script that calls each matching handler in registration order. unlisten_command removes a
 * listener by its event and id. Small helpers build the Request a page would send and the exact
 * text one delivery should produce, so the tests compare whole strings. Further cases cover
 * refused arguments, odd file names in drop payloads, the JSON of each drag kind, and channel
 * messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events.hpp"

namespace {

using zt::platform::Answer;
using zt::platform::DragKind;
using zt::platform::EventRegistry;
using zt::platform::Json;
using zt::platform::Request;

Request request(const std::string& name, Json args) {
    Request r;
    r.name = name;
    r.args = std::move(args);
    return r;
}

// Sends the request a page uses to subscribe; the answer's text is the new listener id as a JSON
// number.
Answer listen(EventRegistry& registry, const std::string& event, std::uint64_t handler) {
    return zt::platform::listen_command(
        registry, request("plugin:event|listen", {{"event", event}, {"handler", handler}}));
}

// Expected script for one listener: the && guard skips the call when window.__ZENTALLY__ is
// missing, and payload is spliced in as already dumped JSON.
std::string delivery(std::uint64_t handler, const std::string& event, std::uint64_t id,
                     const std::string& payload) {
    return "window.__ZENTALLY__&&window.__ZENTALLY__.runCallback(" + std::to_string(handler) +
           ",{\"event\":\"" + event + "\",\"id\":" + std::to_string(id) +
           ",\"payload\":" + payload + "});";
}

TEST(BridgeEvents, ListenersReceiveTheirEventUntilUnlistened) {
    EventRegistry registry;
    Answer first = listen(registry, "drag-drop", 3);
    Answer second = listen(registry, "drag-drop", 8);
    Answer other = listen(registry, "other", 9);
    ASSERT_TRUE(first.ok && second.ok && other.ok);
    // Ids count across all events, not per event, so the third listen, on "other", gets 3.
    EXPECT_EQ(first.text, "1");
    EXPECT_EQ(second.text, "2");
    EXPECT_EQ(other.text, "3");

    const Json payload{{"type", "leave"}};
    // Each drag-drop listener gets one call, in the order it registered, joined into one script;
    // the "other" listener is left out.
    EXPECT_EQ(zt::platform::event_delivery_script(registry, "drag-drop", payload),
              delivery(3, "drag-drop", 1, R"({"type":"leave"})") +
                  delivery(8, "drag-drop", 2, R"({"type":"leave"})"));
    // An event nobody listens to yields an empty script.
    EXPECT_EQ(zt::platform::event_delivery_script(registry, "nobody", payload), "");

    // an id of another event removes nothing; the listener's own id removes only it
    Answer wrong = zt::platform::unlisten_command(
        registry, request("plugin:event|unlisten", {{"event", "other"}, {"eventId", 1}}));
    EXPECT_TRUE(wrong.ok);
    // Removing nothing still succeeds, answered as JSON null.
    EXPECT_EQ(wrong.text, "null");
    Answer done = zt::platform::unlisten_command(
        registry, request("plugin:event|unlisten", {{"event", "drag-drop"}, {"eventId", 1}}));
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(zt::platform::event_delivery_script(registry, "drag-drop", payload),
              delivery(8, "drag-drop", 2, R"({"type":"leave"})"));
    Answer again = zt::platform::unlisten_command(
        registry, request("plugin:event|unlisten", {{"event", "drag-drop"}, {"eventId", 1}}));
    EXPECT_TRUE(again.ok);
    // A second unlisten of id 1 is harmless; the listeners with ids 2 and 3 remain.
    EXPECT_EQ(registry.listeners.size(), 2u);
}

TEST(BridgeEvents, RefusedArguments) {
    struct Case {
        std::string name;
        Json args;
        std::string message;
    };
    // Each message names the refused argument and command, then the reason; a handler sent as the
    // string "1" is refused, not converted.
    const std::vector<Case> cases{
        {"plugin:event|listen",
         {{"handler", 1}},
         "invalid args `event` for command `plugin:event|listen`: command plugin:event|listen "
         "missing required key event"},
        {"plugin:event|listen",
         {{"event", "drag-drop"}, {"handler", "1"}},
         "invalid args `handler` for command `plugin:event|listen`: invalid type: string \"1\", "
         "expected i64"},
        {"plugin:event|unlisten",
         {{"event", "drag-drop"}},
         "invalid args `eventId` for command `plugin:event|unlisten`: command "
         "plugin:event|unlisten missing required key eventId"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        EventRegistry registry;
        Answer answer = c.name.ends_with("|listen")
                            ? zt::platform::listen_command(registry, request(c.name, c.args))
                            : zt::platform::unlisten_command(registry, request(c.name, c.args));
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.text, c.message);
        // A refused command leaves the registry empty.
        EXPECT_TRUE(registry.listeners.empty());
    }
}

TEST(BridgeEvents, DeliveryKeepsOddFileNamesInsideTheScript) {
    EventRegistry registry;
    ASSERT_TRUE(listen(registry, "drag-drop", 1).ok);
    // A quote, a line feed and a closing script tag, plus bytes that are not valid UTF-8.
    const std::vector<std::string> paths{"/home/seller/Orders \"Aug\"\n</script>.txt",
                                         std::string("/tmp/\xff\xfe.csv")};
    const std::string script = zt::platform::event_delivery_script(
        registry, "drag-drop", zt::platform::drag_drop_payload(DragKind::drop, paths, 10, 20));
    // The quote and line feed arrive escaped, so the path stays inside its JSON string.
    EXPECT_NE(script.find(R"(Orders \"Aug\"\n</script>.txt)"), std::string::npos);
    // Invalid bytes come out as UTF-8 replacement characters, one per byte.
    EXPECT_NE(script.find("/tmp/\xef\xbf\xbd\xef\xbf\xbd.csv"), std::string::npos);
    // No raw line feed reaches the script.
    EXPECT_EQ(script.find('\n'), std::string::npos);
}

TEST(BridgeEvents, DragPayloads) {
    const std::vector<std::string> paths{"/home/seller/orders.txt", "/home/seller/payments.csv"};
    // Only enter and drop carry paths, over carries only the position and leave only its type;
    // keys come out sorted, and the whole number 300 is written as the double 300.0.
    const std::vector<std::pair<DragKind, std::string>> cases{
        {DragKind::enter,
         R"({"paths":["/home/seller/orders.txt","/home/seller/payments.csv"],"position":{"x":300.0,"y":150.5},"type":"enter"})"},
        {DragKind::over, R"({"position":{"x":300.0,"y":150.5},"type":"over"})"},
        {DragKind::drop,
         R"({"paths":["/home/seller/orders.txt","/home/seller/payments.csv"],"position":{"x":300.0,"y":150.5},"type":"drop"})"},
        {DragKind::leave, R"({"type":"leave"})"},
    };
    for (const auto& [kind, json] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(zt::platform::drag_drop_payload(kind, paths, 300, 150.5).dump(), json);
    }
}

TEST(BridgeEvents, ChannelMessagesGoToTheChannelCallback) {
    // A channel message goes straight to the given callback id, without the event name and
    // listener id of an event delivery.
    EXPECT_EQ(zt::platform::channel_delivery_script(
                  12, Json{{"event", "Progress"}, {"data", {{"chunkLength", 4096}}}}),
              "window.__ZENTALLY__&&window.__ZENTALLY__.runCallback(12,"
              R"({"data":{"chunkLength":4096},"event":"Progress"});)");
}

}  // namespace
