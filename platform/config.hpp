#pragma once
// The application's configuration record, read from the JSON text the program embeds, and the
// core "app" plugin that answers from it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl.hpp"
#include "platform/result.hpp"
#include "platform/router.hpp"

namespace zt::platform {

struct WindowConfig {
    std::string label;
    std::string url;
    std::string title;
    int width = 800;
    int height = 600;
    int min_width = 0;
    int min_height = 0;
    bool center = false;
};

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;  // Base64 of a minisign public-key file
    std::string install_mode;
};

struct AppConfig {
    std::string product_name;
    std::string identifier;
    std::string version;
    std::string description;
    std::vector<WindowConfig> windows;
    std::optional<std::string> csp;
    UpdaterConfig updater;
    Acl acl;
    Json plugins;  // the "plugins" object as written
};

// Reads a configuration text; a missing or mistyped field is an error naming it.
Result<AppConfig> parse_config(std::string_view json_text);

// parse_config on a short-lived thread with an 8 MiB stack, joined before this returns. A thread
// that cannot be started is an error too.
Result<AppConfig> build_config(std::string_view json_text);

// "plugin:app|version", "plugin:app|name" and "plugin:app|identifier".
Plugin make_app_plugin(const AppConfig& config);

// The folder of the application's data: $XDG_DATA_HOME/<identifier>, with XDG's default of
// ~/.local/share when the variable is unset or empty. Not created here.
std::optional<std::filesystem::path> app_data_dir(std::string_view identifier);

}  // namespace zt::platform
