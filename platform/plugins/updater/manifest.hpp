#pragma once
// The update manifest served at the configured endpoint:
//   {"version": "3.11.0", "notes": "…", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<Base64 .minisig>"}}}
// "notes" and "pub_date" may be absent or null. On this platform the package is the program's
// new executable itself.

#include <optional>
#include <string>
#include <string_view>

#include "platform/plugins/updater/version.hpp"
#include "platform/result.hpp"

namespace zt::platform::updater {

// Which package addresses may be fetched: secure ones only, unless a test allows plain HTTP to
// 127.0.0.1.
struct AddressPolicy {
    bool allow_loopback_http = false;
};

// Nothing when `url` may be fetched under `policy`, else the sentence refusing it.
std::optional<std::string> refuse_address(std::string_view url, const AddressPolicy& policy);

struct UpdateManifest {
    std::string version;
    Version parsed_version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;
    std::string signature;  // Base64 of the minisign signature file
    std::string raw_json;
};

// `target` is the platforms key of this build ("linux-x86_64"); fails with the sentence that says
// what is wrong.
Result<UpdateManifest> parse_manifest(std::string_view json_text, std::string_view target,
                                      const AddressPolicy& policy);

// A release is signed with the trusted comment "zentally " followed by the manifest's version
// text, which binds the offered version to the package. Nothing when the comment names exactly
// the offered version and it is newer than the `running` version text, else the sentence
// refusing the package. The comment counts only once its global signature has been verified.
inline constexpr std::string_view signed_comment_prefix = "zentally ";
std::optional<std::string> refuse_signed_version(std::string_view trusted_comment,
                                                 const UpdateManifest& offer,
                                                 std::string_view running);

// "linux-" followed by the machine's architecture as uname names it.
std::string current_target();

}  // namespace zt::platform::updater
