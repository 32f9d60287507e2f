/*
 * Restarts the program in place. own_arguments rebuilds the argument list from /proc/self/cmdline,
 * and the restart command runs the host's shutdown step before replacing the process image through
 * the injected exec, or execv on /proc/self/exe when none is given. Either one returning means the
 * replacement failed, so the command answers that reason as an error.
 */
#include "platform/plugins/process/process.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace zt::platform::process {
namespace {

constexpr const char* self_executable = "/proc/self/exe";

std::string exec_self(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    // execv takes non-const pointers but does not write through them; argv outlives the call.
    for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    // Output still buffered in stdio would vanish with the old image, so every output stream is
    // flushed first.
    std::fflush(nullptr);
    ::execv(self_executable, pointers.data());
    // execv returns only on failure, with errno telling why.
    return std::strerror(errno);
}

}  // namespace

std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> argv;
    std::size_t start = 0;
    while (start < all.size()) {
        // Each argument ends in a NUL; a last one without its NUL runs to the end. For "a\0b\0",
        // start goes 0, 2, 4 and yields "a" and "b".
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        argv.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    // An unreadable or empty cmdline still leaves a program name to start.
    if (argv.empty()) argv.push_back(self_executable);
    return argv;
}

Plugin make_process_plugin(ProcessOptions options) {
    auto shared = std::make_shared<ProcessOptions>(std::move(options));
    Plugin plugin{"process", {}, {}};
    plugin.commands.push_back({"restart",
                               [shared](const Call&) {
                                   std::vector<std::string> argv = own_arguments();
                                   // Shutdown runs before exec, while the current process still
                                   // owns its resources.
                                   if (shared->shutdown) shared->shutdown();
                                   std::string reason =
                                       shared->exec ? shared->exec(argv) : exec_self(argv);
                                   return answer_error("Could not restart the program: " + reason);
                               },
                               Runs::main_thread});
    return plugin;
}

}  // namespace zt::platform::process
