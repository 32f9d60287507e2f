/*
 * Builds the configuration from the built-in JSON and assembles the program router over a headless
 * host. It then serves the line protocol from in to out and returns that exit status. A
 * configuration error is printed to stderr and gives status 101.
 */
#include "lib/headless.hpp"

#include <iostream>
#include <memory>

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
    std::unique_ptr<platform::Router> router =
        make_program_router(config, host, headless_plugins());
    return platform::headless::serve(*router, host, in, out);
}

}  // namespace zt
