#pragma once
// What both entry points hand the platform: the built-in configuration text, the database
// migrations and the program's plugins.

#include <string_view>
#include <vector>

#include "platform/config.hpp"
#include "platform/plugins/sql/sql.hpp"
#include "platform/router.hpp"

namespace zt {

inline constexpr std::string_view database_url = "sqlite:sku_costs.db";

std::string_view program_config_json();

// The five migrations, in version order.
std::vector<platform::sql::Migration> program_migrations();

// Which host the plugins serve: the window shows dialogs and opens links on the desktop; the
// headless host answers dialogs from the file named by ZENTALLY_DIALOG_ANSWERS, launches
// nothing, and records dialog requests and launches in the files named by ZENTALLY_DIALOG_LOG
// and ZENTALLY_OPENER_LOG when they are set.
enum class PluginHost { window, headless };

// Registers the plugins in the program's order: updater, process, opener, dialog, then SQL with
// the migrations under `database_url`. The core "app" plugin and the host's own event plugin are
// the hosts' to add. The process plugin's restart shuts `router` down first.
void add_program_plugins(platform::Router& router, const platform::AppConfig& config,
                         PluginHost host);

}  // namespace zt
