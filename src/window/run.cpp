#include "window/run.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/program_setup.hpp"
#include "platform/config.hpp"
#include "platform/plugins/opener/opener.hpp"
#include "platform/router.hpp"
#include "platform/single_instance.hpp"
#include "platform/window/assets.hpp"
#include "platform/window/desktop_opener.hpp"
#include "platform/window/dialog_gtk.hpp"
#include "platform/window/window.hpp"

namespace zt {
namespace {

constexpr int setup_failure = 101;

int fail_setup(const std::string& reason) {
    std::fprintf(stderr, "Failed to setup app: %s\n", reason.c_str());
    return setup_failure;
}

// One window per data folder: a second start brings the first copy's window to the front and
// ends. An unguarded folder (one that cannot be made or locked) does not stop the program; the
// database then says what is wrong with it.
std::optional<int> second_copy(const platform::AppConfig& config, platform::FolderClaim& claim) {
    const std::optional<std::filesystem::path> folder = platform::app_data_dir(config.identifier);
    if (!folder) return std::nullopt;
    claim = platform::claim_data_folder(*folder);
    using Outcome = platform::FolderClaim::Outcome;
    if (claim.outcome == Outcome::raised_other) {
        std::fprintf(stderr,
                     "%s is already running on the data folder %s; its window is now in front.\n",
                     config.product_name.c_str(), folder->c_str());
        return 0;
    }
    if (claim.outcome == Outcome::other_unreached) {
        std::fprintf(stderr,
                     "%s is already running on the data folder %s. Switch to its window (%s).\n",
                     config.product_name.c_str(), folder->c_str(), claim.reason.c_str());
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int run(int argc, char** argv) {
    bool automation = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation") automation = true;
    }

    platform::Result<platform::AppConfig> built = platform::build_config(program_config_json());
    if (!built) return fail_setup(built.error());
    const platform::AppConfig& config = *built;
    if (config.windows.empty()) return fail_setup("the configuration has no window");

    if (platform::Result<void> display = platform::init_windowing(&argc, &argv); !display) {
        return fail_setup(display.error());
    }

    platform::FolderClaim claim;
    if (std::optional<int> ended = second_copy(config, claim)) return *ended;

    platform::WindowHost host;
    std::unique_ptr<platform::Router> program =
        make_program_router(config, host,
                            {platform::window_event_plugin(), platform::dialog::gtk_backend(),
                             platform::opener::desktop_launcher()});
    platform::Router& router = *program;

    platform::HostSettings settings;
    settings.identifier = config.identifier;
    settings.product_name = config.product_name;
    settings.version = config.version;
    settings.window = config.windows.front();
    settings.assets = platform::page_assets();
    settings.automation = automation;
    settings.raise_requests = claim.requests();
    // Links that would open a new window go to the desktop's browser instead.
    if (const platform::Permission* open_url = config.acl.find("plugin:opener|open_url")) {
        settings.page_scripts.push_back(platform::opener::new_window_link_script(
            platform::opener::url_prefixes(open_url->scope)));
    }

    platform::Result<void> ran = platform::run_window(
        settings, [&router](platform::MessageText text, platform::Respond respond) {
            platform::route_bridge_message(router, std::move(text), std::move(respond));
        });
    // The SQL plugin closes its pools here, after the last running command has answered.
    router.shutdown();
    if (!ran) return fail_setup(ran.error());
    return 0;
}

}  // namespace zt
