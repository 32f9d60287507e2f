#pragma once
// Drags of files from outside the program are taken from WebKit (which would otherwise open the
// file in place of the page) and handed to the page as "drag-drop" events (platform/events.hpp);
// drags inside the page stay WebKit's.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/router.hpp"

namespace zt::platform {

struct FileDrag {
    std::function<void(const Json& payload)> emit;  // hands one drag-drop payload to the page
    bool active = false;
    bool have_paths = false;
    bool drop_pending = false;
    std::vector<std::string> paths;
    double x = 0;
    double y = 0;
    guint leave_source = 0;
};

// Connects the view's drag signals to `drag`, which must outlive them or be ended first.
void take_file_drops(WebKitWebView* view, FileDrag& drag);

// Forgets the drag in progress, its pending leave included; `emit` stays.
void end_file_drag(FileDrag& drag);

}  // namespace zt::platform
