#pragma once
// The bridge's side in WebKit: the script-message handler with replies and the runtime script.

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/bridge.hpp"

namespace zt::platform {

// Registers the handler on `manager` and injects the runtime script, then `page_scripts`; calls
// are answered only while `view` shows a page of the app origin.
void install_bridge(WebKitUserContentManager* manager, WebKitWebView* view, CommandSink sink,
                    const std::vector<std::string>& page_scripts);

// Main thread: the page's web process has ended. Answers still owed to its calls are dropped
// when they come, and the large answers kept for it are let go.
void forget_page_calls();

}  // namespace zt::platform
