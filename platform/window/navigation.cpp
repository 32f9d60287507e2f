/*
 * Decides each navigation of the web view. A plain navigation to an address of the app origin goes
 * ahead, and every other navigation or new-window request is ignored.
 */
#include "platform/window/navigation.hpp"

#include "platform/bridge.hpp"

namespace zt::platform {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    // Returning FALSE leaves other decision types, such as responses, to WebKit's default
    // handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr &&
        is_app_uri(uri)) {
        webkit_policy_decision_use(decision);
    } else {
        // New-window requests are ignored even for app addresses, as are navigations without a
        // URI.
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

}  // namespace

void keep_to_app_origin(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace zt::platform
