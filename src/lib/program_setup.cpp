/*
 * Supplies what both hosts share: the embedded configuration text, the embedded migrations copied
 * into the SQL plugin's type, and the headless host's plugin backends, whose files come from
 * environment variables. make_program_router builds the router in a fixed order. It adds the app
 * plugin, then the host's event plugin, then the updater, process, opener, dialog and SQL plugins,
 * and last installs the dispatcher as the program handler.
 */
#include "lib/program_setup.hpp"

#include <cstdlib>
#include <filesystem>

#include "lib/dispatcher.hpp"
#include "platform/headless/headless.hpp"
#include "platform/plugins/dialog/dialog.hpp"
#include "platform/plugins/opener/opener.hpp"
#include "platform/plugins/process/process.hpp"
#include "platform/plugins/updater/updater.hpp"
#include "zt_builtin_config.hpp"

namespace zt {

std::string_view program_config_json() {
    return builtin::config_json;
}

std::vector<platform::sql::Migration> program_migrations() {
    std::vector<platform::sql::Migration> list;
    for (const builtin::BuiltinMigration& m : builtin::migrations) {
        // Each embedded migration is copied in the table's order, with its string views turned
        // into owned strings.
        list.push_back({m.version, std::string(m.description), std::string(m.sql)});
    }
    return list;
}

namespace {

std::filesystem::path path_from_environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives an empty path, which is handed to the backend as it is.
    return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

void add_program_plugins(platform::Router& router, const platform::AppConfig& config,
                         HostPlugins& plugins) {
    platform::updater::UpdaterOptions updater;
    updater.current_version = config.version;
    updater.endpoints = config.updater.endpoints;
    updater.pubkey = config.updater.pubkey;
    router.add_plugin(platform::updater::make_updater_plugin(std::move(updater)));
    router.add_plugin(
        platform::process::make_process_plugin({[&router] { router.shutdown(); }, {}}));
    router.add_plugin(platform::opener::make_opener_plugin(std::move(plugins.opener)));
    router.add_plugin(platform::dialog::make_dialog_plugin(std::move(plugins.dialog)));
    platform::sql::SqlOptions sql{config.identifier, {}};
    // The migrations are registered under database_url alone.
    sql.migrations[std::string(database_url)] = program_migrations();
    router.add_plugin(platform::sql::make_sql_plugin(std::move(sql)));
}

}  // namespace

HostPlugins headless_plugins() {
    return HostPlugins{
        platform::headless::headless_event_plugin(),
        platform::dialog::queued_backend(path_from_environment("ZENTALLY_DIALOG_ANSWERS"),
                                         path_from_environment("ZENTALLY_DIALOG_LOG")),
        platform::opener::recording_launcher(path_from_environment("ZENTALLY_OPENER_LOG"))};
}

std::unique_ptr<platform::Router> make_program_router(const platform::AppConfig& config,
                                                      platform::Host& host, HostPlugins plugins) {
    // The router lives on the heap, so its address stays fixed when the pointer is returned; the
    // process plugin's callback captured that address.
    auto router = std::make_unique<platform::Router>(config.acl, host);
    router->add_plugin(platform::make_app_plugin(config));
    router->add_plugin(std::move(plugins.events));
    add_program_plugins(*router, config, plugins);
    // The program handler is set after every plugin has been added.
    router->set_program_handler(dispatcher_handler());
    return router;
}

}  // namespace zt
