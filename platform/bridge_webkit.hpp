#pragma once
// The bridge's side in WebKit: the script-message handler with replies and the runtime script.

#include <webkit2/webkit2.h>

#include "platform/bridge.hpp"

namespace zt::platform {

// Registers the handler on `manager` and injects the runtime script; calls are answered only
// while `view` shows a page of the app origin.
void install_bridge(WebKitUserContentManager* manager, WebKitWebView* view, CommandSink sink);

}  // namespace zt::platform
