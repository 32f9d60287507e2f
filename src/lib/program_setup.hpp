#pragma once
// What both entry points hand the platform: the built-in configuration text, the database
// migrations and the program's plugins.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/config.hpp"
#include "platform/plugins/dialog/dialog.hpp"
#include "platform/plugins/opener/opener.hpp"
#include "platform/plugins/sql/sql.hpp"
#include "platform/router.hpp"

namespace zt {

inline constexpr std::string_view database_url = "sqlite:sku_costs.db";

std::string_view program_config_json();

// The migrations of config/migrations/, embedded at build time, in version order.
std::vector<platform::sql::Migration> program_migrations();

// What a host brings to the router: its event plugin and the backends of the dialog and opener
// plugins. The window shows dialogs and opens links on the desktop (src/window/run.cpp).
struct HostPlugins {
    platform::Plugin events;
    platform::dialog::Backend dialog;
    platform::opener::Launcher opener;
};

// The headless host's: dialogs answered from the file named by ZENTALLY_DIALOG_ANSWERS, nothing
// launched, and dialog requests and launches recorded in the files named by ZENTALLY_DIALOG_LOG
// and ZENTALLY_OPENER_LOG when they are set.
HostPlugins headless_plugins();

// The program's router for either host: the core "app" plugin, the host's event plugin, then the
// program's plugins in their order (updater, process, opener, dialog, and SQL with the migrations
// under `database_url`), and the dispatcher for the program's commands. The process plugin's
// restart shuts the router down first.
std::unique_ptr<platform::Router> make_program_router(const platform::AppConfig& config,
                                                      platform::Host& host, HostPlugins plugins);

}  // namespace zt
