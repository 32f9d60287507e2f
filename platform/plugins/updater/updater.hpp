#pragma once
// The updater plugin. "check" reads the manifest at the configured endpoints and answers null
// unless it offers a strictly newer version than the running one; otherwise it answers
//   {"rid": <id>, "currentVersion", "version", "date" (or null), "body" (or null), "rawJson"}
// and keeps the offer under `rid`. "download" {rid, onEvent} refuses an offer whose signature
// does not name the offered version (refuse_signed_version), streams the package into a private
// temporary folder, sending the channel {"event": "Started", "data": {"contentLength": n|null}},
// {"event": "Progress", "data": {"chunkLength": n}} and {"event": "Finished"}, then verifies
// its minisign signature against the configured key. "install" {rid} checks the downloaded file
// again and puts it in place of the program's executable with one rename, then ends the
// process with status 0. "download_and_install" {rid, onEvent} does both.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/plugins/updater/manifest.hpp"
#include "platform/router.hpp"

namespace zt::platform::updater {

struct UpdaterOptions {
    std::string current_version;
    std::vector<std::string> endpoints;
    std::string pubkey;  // Base64 of the minisign public-key file
    std::string target = current_target();
    AddressPolicy policy;                  // the program never relaxes it
    std::filesystem::path install_target;  // empty: the running executable
    std::filesystem::path temp_root;       // empty: the system's temporary folder
    std::function<void()> end_process;     // empty: ends the process with status 0
};

inline constexpr std::size_t max_manifest_bytes = 1 << 20;

Plugin make_updater_plugin(UpdaterOptions options);

}  // namespace zt::platform::updater
