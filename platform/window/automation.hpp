#pragma once
// Letting a WebDriver session drive the window's web view (the end-to-end tests).

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace zt::platform {

struct AutomationTarget {
    std::string product_name;  // reported to the driver, with the version's three numbers
    std::string version;
    std::function<WebKitWebView*()> view;  // the view a session drives; null once it is gone
};

// Allows automation on `context`; the target lives as long as the context.
void allow_automation(WebKitWebContext* context, AutomationTarget target);

}  // namespace zt::platform
