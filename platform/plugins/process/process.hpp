#pragma once
// The process plugin: "restart" ends the program the way closing its window does (the router's
// shutdown closes the SQL pools once running commands have answered) and starts it again with
// the same arguments, by executing /proc/self/exe in place of the running process. It runs on
// the main thread and answers only when the new start failed.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/router.hpp"

namespace zt::platform::process {

struct ProcessOptions {
    std::function<void()> shutdown;  // the host's end-of-program steps
    // Replaces the process; answers the reason only when it could not. Empty: execv.
    std::function<std::string(const std::vector<std::string>& argv)> exec;
};

// The process's own arguments as it was started, the program name first.
std::vector<std::string> own_arguments();

Plugin make_process_plugin(ProcessOptions options);

}  // namespace zt::platform::process
