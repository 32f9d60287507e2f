#pragma once
// The private app:// scheme of the web view, answered from the embedded page files.

#include <webkit2/webkit2.h>

#include <span>

#include "platform/window/assets.hpp"

namespace zt::platform {

inline constexpr const char* app_scheme = "app";

// `files` must outlive the context.
void register_app_scheme(WebKitWebContext* context, std::span<const EmbeddedFile> files);

}  // namespace zt::platform
