#include "lib/headless.hpp"

#include <iostream>

#include "lib/dispatcher.hpp"
#include "lib/program_setup.hpp"
#include "platform/headless/headless.hpp"

namespace zt {
namespace {

// Listening means nothing without a page; the ids keep a script's listen/unlisten pairs working.
platform::Plugin headless_event_plugin() {
    auto next_id = std::make_shared<std::uint64_t>(0);
    platform::Plugin plugin{"event", {}, {}};
    plugin.commands.push_back(
        {"listen", [next_id](const platform::Call&) { return platform::answer_json(++*next_id); },
         platform::Runs::main_thread});
    for (const char* name : {"unlisten", "emit", "emit_to"}) {
        plugin.commands.push_back(
            {name, [](const platform::Call&) { return platform::answer_value("null"); },
             platform::Runs::main_thread});
    }
    return plugin;
}

}  // namespace

int run_headless(std::istream& in, std::ostream& out) {
    platform::ConfigOutcome built = platform::build_config(program_config_json());
    if (!built.config) {
        std::cerr << "zentally-headless: " << built.error << '\n';
        return 101;
    }
    const platform::AppConfig& config = *built.config;
    platform::headless::HeadlessHost host;
    platform::Router router(config.acl, host);
    add_program_plugins(router, config, PluginHost::headless);
    router.add_plugin(platform::make_app_plugin(config));
    router.add_plugin(headless_event_plugin());
    router.set_program_handler(dispatcher_handler());
    return platform::headless::serve(router, host, in, out);
}

}  // namespace zt
