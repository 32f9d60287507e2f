#pragma once
// The desktop host: one GTK window holding one web view that shows the embedded page from
// app://localhost/ and carries the page's calls to a command sink (the router).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/bridge.hpp"
#include "platform/config.hpp"
#include "platform/result.hpp"
#include "platform/router.hpp"
#include "platform/window/assets.hpp"

namespace zt::platform {

struct HostSettings {
    std::string identifier;    // names the web view's data and cache folders
    std::string product_name;  // reported to an automation driver
    std::string version;
    WindowConfig window;
    std::span<const EmbeddedFile> assets;   // must outlive run_window
    bool automation = false;                // let a WebDriver session control the web view
    std::vector<std::string> page_scripts;  // run at document start, after the bridge's own
    // A listening socket (FolderClaim::requests) whose raise requests bring the window to the
    // front; -1 for none. The caller keeps it open while the window runs.
    int raise_requests = -1;
};

// Opens the display; fails when there is none.
Result<void> init_windowing(int* argc, char*** argv);

// Creates the window and runs the event loop on the calling thread until the window closes;
// fails when it could not.
Result<void> run_window(const HostSettings& settings, CommandSink sink);

// Thread-safe: runs `task` on the main thread's event loop, in posting order.
void post_to_main_thread(std::function<void()> task);

// The router's view of the window. Events and channel messages reach the running window's page
// in order; while no page listens they are dropped.
class WindowHost final : public Host {
public:
    void post_to_main(std::function<void()> task) override;
    void emit(const std::string& event, const Json& payload) override;
    void send_channel(std::uint64_t channel, const Json& message) override;
};

// "plugin:event|listen" and "plugin:event|unlisten" of the window's page, on the main thread.
Plugin window_event_plugin();

}  // namespace zt::platform
