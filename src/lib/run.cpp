/*
 * Runs the windowed program. It reads the --automation flag, builds the configuration from the
 * built-in JSON, prepares the plugins, initialises windowing, and hands each page request to a
 * router whose program handler is the dispatcher. The router is shut down after the window loop
 * returns. Every setup failure prints "Failed to setup app" with its reason and exits with status
 * 101.
 */
#include "lib/run.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/dispatcher.hpp"
#include "platform/assets.hpp"
#include "platform/config.hpp"
#include "platform/plugins/sql/sql.hpp"
#include "platform/router.hpp"
#include "platform/window.hpp"
#include "zt_builtin_config.hpp"

namespace zt {
namespace {

constexpr int setup_failure = 101;
constexpr std::string_view database_url = "sqlite:sku_costs.db";

int fail_setup(const std::string& reason) {
    std::fprintf(stderr, "Failed to setup app: %s\n", reason.c_str());
    return setup_failure;
}

std::vector<platform::sql::Migration> builtin_migrations() {
    std::vector<platform::sql::Migration> list;
    for (const builtin::BuiltinMigration& m : builtin::migrations) {
        list.push_back({m.version, std::string(m.description), std::string(m.sql)});
    }
    return list;
}

// Registered by name so the order holds; their commands arrive with the plugins' own work.
platform::Plugin named_plugin(std::string name) {
    // Only the name is set; every other member keeps its default.
    platform::Plugin plugin;
    plugin.name = std::move(name);
    return plugin;
}

}  // namespace

int run(int argc, char** argv) {
    bool automation = false;
    for (int i = 1; i < argc; ++i) {
        // An "--automation" argument anywhere turns automation on; this loop ignores all other
        // arguments.
        if (std::string_view(argv[i]) == "--automation") automation = true;
    }

    platform::ConfigOutcome outcome = platform::build_config(builtin::config_json);
    if (!outcome.config) return fail_setup(outcome.error);
    const platform::AppConfig& config = *outcome.config;
    // Only the first configured window is used, so at least one must exist.
    if (config.windows.empty()) return fail_setup("the configuration has no window");

    platform::sql::SqlOptions sql;
    sql.identifier = config.identifier;
    sql.migrations[std::string(database_url)] = builtin_migrations();

    std::vector<platform::Plugin> plugins;
    plugins.push_back(platform::make_app_plugin(config));
    plugins.push_back(platform::window_event_plugin());
    plugins.push_back(named_plugin("updater"));
    plugins.push_back(named_plugin("process"));
    plugins.push_back(named_plugin("opener"));
    plugins.push_back(named_plugin("dialog"));
    plugins.push_back(platform::sql::make_sql_plugin(std::move(sql)));

    // Windowing is initialised after the configuration and plugin list are ready and before the
    // host and router are created; it receives argc and argv by address.
    if (Result<void> display = platform::init_windowing(&argc, &argv); !display.ok()) {
        return fail_setup(display.error());
    }

    platform::WindowHost host;
    platform::Router router(config.acl, host);
    // Plugins are registered in the vector's order: app, window events, updater, process, opener,
    // dialog, then SQL.
    for (platform::Plugin& plugin : plugins) router.add_plugin(std::move(plugin));
    router.set_program_handler(dispatcher_handler());

    platform::HostSettings settings;
    settings.identifier = config.identifier;
    settings.product_name = config.product_name;
    settings.version = config.version;
    // front() relies on the empty check made above.
    settings.window = config.windows.front();
    settings.assets = platform::page_assets();
    settings.automation = automation;

    Result<void> ran = platform::run_window(
        settings, [&router](platform::Request request, platform::Respond respond) {
            router.invoke(std::move(request), std::move(respond));
        });
    // The SQL plugin closes its pools here, after the last running command has answered.
    router.shutdown();
    // A failed run is reported only after shutdown, so the plugins are closed either way.
    if (!ran.ok()) return fail_setup(ran.error());
    return 0;
}

}  // namespace zt
