/*
 * Builds the page-side scripts that deliver events and channel messages to callbacks the runtime
 * script registered, and the "event" plugin whose listen and unlisten commands add and drop
 * entries in the window's EventRegistry. The plugin reaches the registry through a shared
 * EventPort, so its commands fail while no window is running; emit passes the event name and
 * payload to the port.
 */
#include "platform/events.hpp"

#include <array>
#include <memory>
#include <utility>

namespace zt::platform {
namespace {

// A file name that is not valid UTF-8 must not stop the event, so such bytes are replaced.
std::string script_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The call is guarded so that a script run before the runtime object exists does nothing; callback
// 7 with data {} gives window.__ZENTALLY__&&window.__ZENTALLY__.runCallback(7,{});.
std::string callback_script(std::uint64_t callback, const Json& data) {
    return "window.__ZENTALLY__&&window.__ZENTALLY__.runCallback(" + std::to_string(callback) +
           "," + script_json(data) + ");";
}

}  // namespace

Answer listen_command(EventRegistry& registry, const Request& request) {
    static constexpr std::array<ArgSpec, 2> specs{
        {{"event", ArgKind::text}, {"handler", ArgKind::integer}}};
    if (auto refusal = check_args(request.name, request.args, request.bytes_payload, specs)) {
        return answer_error(*refusal);
    }
    // Ids come from the registry's counter, read before it is incremented, so each listen answers
    // a new id; the same handler may be listed more than once.
    EventListener listener{registry.next_event_id++, request.args["event"].get<std::string>(),
                           request.args["handler"].get<std::uint64_t>()};
    registry.listeners.push_back(listener);
    return answer_json(listener.event_id);
}

Answer unlisten_command(EventRegistry& registry, const Request& request) {
    static constexpr std::array<ArgSpec, 2> specs{
        {{"event", ArgKind::text}, {"eventId", ArgKind::integer}}};
    if (auto refusal = check_args(request.name, request.args, request.bytes_payload, specs)) {
        return answer_error(*refusal);
    }
    const auto event = request.args["event"].get<std::string>();
    const auto id = request.args["eventId"].get<std::int64_t>();
    // A listener goes only when both its id and its event name match; an unknown id removes
    // nothing and still answers null.
    std::erase_if(registry.listeners, [&](const EventListener& l) {
        return static_cast<std::int64_t>(l.event_id) == id && l.event == event;
    });
    return answer_json(nullptr);
}

Plugin make_event_plugin(EventPort port) {
    auto shared = std::make_shared<EventPort>(std::move(port));
    auto on_registry = [shared](Answer (*command)(EventRegistry&, const Request&)) {
        return [shared, command](const Call& call) {
            EventRegistry* registry = shared->registry();
            if (registry == nullptr) return answer_error("The window is not running.");
            return command(*registry, call.request);
        };
    };
    Plugin plugin;
    plugin.name = "event";
    plugin.commands.push_back({"listen", on_registry(&listen_command), Runs::main_thread});
    plugin.commands.push_back({"unlisten", on_registry(&unlisten_command), Runs::main_thread});
    auto emit = [shared](const Call& call) {
        static constexpr std::array<ArgSpec, 1> specs{{{"event", ArgKind::text}}};
        const Request& r = call.request;
        if (auto refusal = check_args(r.name, r.args, r.bytes_payload, specs)) {
            return answer_error(*refusal);
        }
        // A missing payload is sent as JSON null.
        shared->emit(r.args["event"].get<std::string>(), r.args.value("payload", Json()));
        return answer_json(nullptr);
    };
    plugin.commands.push_back({"emit", emit, Runs::main_thread});
    // emit_to runs the same handler as emit.
    plugin.commands.push_back({"emit_to", emit, Runs::main_thread});
    return plugin;
}

std::string event_delivery_script(const EventRegistry& registry, std::string_view event,
                                  const Json& payload) {
    std::string script;
    // One callback call per matching listener, in the order they listened, joined into one script;
    // the script is empty when no listener matches.
    for (const EventListener& l : registry.listeners) {
        if (l.event != event) continue;
        script += callback_script(
            l.handler, Json{{"event", l.event}, {"id", l.event_id}, {"payload", payload}});
    }
    return script;
}

std::string channel_delivery_script(std::uint64_t channel, const Json& message) {
    return callback_script(channel, message);
}

Json drag_drop_payload(DragKind kind, const std::vector<std::string>& paths, double x, double y) {
    Json position{{"x", x}, {"y", y}};
    // Enter and drop carry the paths, over carries only the position, and leave carries only its
    // type.
    switch (kind) {
        case DragKind::enter:
            return {{"type", "enter"}, {"paths", paths}, {"position", position}};
        case DragKind::over:
            return {{"type", "over"}, {"position", position}};
        case DragKind::drop:
            return {{"type", "drop"}, {"paths", paths}, {"position", position}};
        case DragKind::leave:
            break;
    }
    // Leave breaks out of the switch to this answer.
    return {{"type", "leave"}};
}

}  // namespace zt::platform
