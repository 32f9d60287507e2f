/*
 * Lets WebDriver automation drive a web context and answers each session with the target's name,
 * version and view. allow_automation moves the target onto the heap, ties its life to the context
 * through object data and hands that pointer to both handlers.
 */
#include "platform/window/automation.hpp"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace zt::platform {
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    // The function is called on each request, so a session gets the current view, or null once it
    // is gone.
    return static_cast<AutomationTarget*>(data)->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    const auto& target = *static_cast<AutomationTarget*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, target.product_name.c_str());
    // "1.4.2" parses to {1, 4, 2} and "2.0" to {2, 0, 0}; a part that is not a number leaves it
    // and later parts at 0.
    std::array<guint64, 3> parts{};
    std::string_view version = target.version;
    for (guint64& part : parts) {
        auto [end, ec] = std::from_chars(version.data(), version.data() + version.size(), part);
        if (ec != std::errc{} || end == version.data() + version.size() || *end != '.') break;
        version.remove_prefix(static_cast<std::size_t>(end - version.data()) + 1);
    }
    webkit_application_info_set_version(info, parts[0], parts[1], parts[2]);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void allow_automation(WebKitWebContext* context, AutomationTarget target) {
    auto* owned = new AutomationTarget(std::move(target));
    // The deleter runs when the context is finalized or the key is set again.
    g_object_set_data_full(G_OBJECT(context), "zt-automation-target", owned,
                           [](gpointer p) { delete static_cast<AutomationTarget*>(p); });
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), owned);
}

}  // namespace zt::platform
