#include "lib/headless.hpp"

#include <iostream>

#include "lib/dispatcher.hpp"
#include "lib/program_setup.hpp"
#include "platform/headless/headless.hpp"

namespace zt {

int run_headless(std::istream& in, std::ostream& out) {
    platform::Result<platform::AppConfig> built = platform::build_config(program_config_json());
    if (!built) {
        std::cerr << "zentally-headless: " << built.error() << '\n';
        return 101;
    }
    const platform::AppConfig& config = *built;
    platform::headless::HeadlessHost host;
    platform::Router router(config.acl, host);
    add_program_plugins(router, config, PluginHost::headless);
    router.add_plugin(platform::make_app_plugin(config));
    router.add_plugin(platform::headless::headless_event_plugin());
    router.set_program_handler(dispatcher_handler());
    return platform::headless::serve(router, host, in, out);
}

}  // namespace zt
