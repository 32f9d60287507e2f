#pragma once
// Events from the native half to the page: the page's listeners by event name, and delivery as
// a script that the host runs in the page, calling the callback the page registered for the
// listener (window.__ZENTALLY__.runCallback). Channels (a command's stream of messages, such as
// download progress) are delivered the same way, to the channel's callback.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/router.hpp"

namespace zt::platform {

// The one event that carries the web view's drag-and-drop of files; its payload's "type" is
// "enter", "over", "drop" or "leave".
inline constexpr std::string_view drag_drop_event = "drag-drop";

struct EventListener {
    std::uint64_t event_id = 0;
    std::string event;
    std::uint64_t handler = 0;  // the page's callback id
};

struct EventRegistry {
    std::vector<EventListener> listeners;
    std::uint64_t next_event_id = 1;
};

// {"event": name, "handler": callback id}: answers the new event id.
Answer listen_command(EventRegistry& registry, const Request& request);
// {"event": name, "eventId": id}: answers null, also for an id that no longer listens.
Answer unlisten_command(EventRegistry& registry, const Request& request);

// What a host lends its "event" plugin; both run on the main thread.
struct EventPort {
    // The registry of the page now shown, or null while there is none.
    std::function<EventRegistry*()> registry;
    // Hands an event the page emitted to its own listeners; there is only the one page to target.
    std::function<void(const std::string& event, const Json& payload)> emit;
};

// "plugin:event|listen", "unlisten", "emit" and "emit_to", on the main thread.
Plugin make_event_plugin(EventPort port);

// The script that hands {event, id, payload} to every listener of `event`; empty when none
// listens.
std::string event_delivery_script(const EventRegistry& registry, std::string_view event,
                                  const Json& payload);
std::string channel_delivery_script(std::uint64_t channel, const Json& message);

enum class DragKind { enter, over, drop, leave };

// Positions are in physical pixels of the web view; enter and drop carry the dropped paths.
Json drag_drop_payload(DragKind kind, const std::vector<std::string>& paths, double x, double y);

}  // namespace zt::platform
