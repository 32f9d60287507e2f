#pragma once
// The web view's navigation policy: the page stays inside its own origin, so a dropped file or a
// foreign link never replaces it, and no new window opens.

#include <webkit2/webkit2.h>

namespace zt::platform {

void keep_to_app_origin(WebKitWebView* view);

}  // namespace zt::platform
