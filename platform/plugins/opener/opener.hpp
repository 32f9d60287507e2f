#pragma once
// The opener plugin: "open_url" {url, with?} hands an address to the desktop's default handler,
// only when its scheme is among the permission's "urlPrefixes" (compared after the scheme is
// lower-cased, on the parsed address); "reveal_item_in_dir" {path} shows a file in the file
// manager. Both answer null.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"
#include "platform/router.hpp"

namespace zt::platform::opener {

// Each fails with the reason the desktop gave.
struct Launcher {
    std::function<Result<void>(const std::string& url)> open_url;
    std::function<Result<void>(const std::filesystem::path& path)> reveal;
};

// The desktop's launcher goes with the window (platform/window/desktop_opener.hpp).

// Launches nothing; when `log` is not empty, appends {"command", "url"|"path"} to it as one JSON
// line per call.
Launcher recording_launcher(std::filesystem::path log);

// The permission scope's "urlPrefixes"; none for any other scope.
std::vector<std::string> url_prefixes(const Json& scope);

// True when `url` is an address (RFC 3986) that, with its scheme lower-cased, begins with one of
// `prefixes`.
bool url_allowed(std::string_view url, const std::vector<std::string>& prefixes);

// "Not allowed to open url {url}"
std::string not_allowed_url_text(std::string_view url);

// A page script: a click on a link that would open a new window (target "_blank", or Ctrl or
// Shift held) whose address begins with one of `prefixes` goes to "plugin:opener|open_url"
// instead, unless the page handled the click itself.
std::string new_window_link_script(const std::vector<std::string>& prefixes);

Plugin make_opener_plugin(Launcher launcher);

}  // namespace zt::platform::opener
