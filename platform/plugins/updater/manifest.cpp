#include "platform/plugins/updater/manifest.hpp"

#include <curl/curl.h>
#include <sys/utsname.h>

#include <exception>
#include <memory>
#include <nlohmann/json.hpp>

namespace zt::platform::updater {
namespace {

using Json = nlohmann::json;

std::string field_error(std::string_view path) {
    return "The update manifest's \"" + std::string(path) + "\" is missing or not a text.";
}

// A text member; `optional` members may also be absent or null.
bool read_text(const Json& object, const char* key, bool optional, std::optional<std::string>& to) {
    // An absent or null member answers whether that is allowed and leaves `to` empty; a member
    // that is present must be a text, so "version": 3 answers false.
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return optional;
    if (!found->is_string()) return false;
    to = found->get<std::string>();
    return true;
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// Answers the scheme and host as curl parses them, or nothing when curl refuses the address or
// cannot give either part.
std::optional<UrlParts> url_parts(std::string_view url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle) return std::nullopt;
    // Without a default scheme, curl refuses an address that does not name its own.
    if (curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    UrlParts parts;
    for (auto [part, to] :
         {std::pair{CURLUPART_SCHEME, &parts.scheme}, std::pair{CURLUPART_HOST, &parts.host}}) {
        char* text = nullptr;
        if (curl_url_get(handle.get(), part, &text, 0) != CURLUE_OK) return std::nullopt;
        *to = text;
        curl_free(text);
    }
    return parts;
}

}  // namespace

std::optional<std::string> refuse_address(std::string_view url, const AddressPolicy& policy) {
    auto parts = url_parts(url);
    // An address that cannot be parsed falls through to the refusal, just like any other scheme.
    if (parts && parts->scheme == "https") return std::nullopt;
    if (parts && policy.allow_loopback_http && parts->scheme == "http" &&
        parts->host == "127.0.0.1") {
        return std::nullopt;
    }
    return "The update address \"" + std::string(url) + "\" is not a secure (https) address.";
}

Result<UpdateManifest> parse_manifest(std::string_view json_text, std::string_view target,
                                      const AddressPolicy& policy) {
    Json root;
    try {
        root = Json::parse(json_text);
    } catch (const std::exception& error) {
        return fail(std::string("Could not read the update manifest: ") + error.what());
    }
    if (!root.is_object()) return fail("The update manifest is not a JSON object.");

    UpdateManifest manifest;
    std::optional<std::string> version;
    // For a required member, a true answer means `version` holds a value, and the dereference
    // below relies on that.
    if (!read_text(root, "version", false, version)) return fail(field_error("version"));
    auto parsed = parse_version(*version);
    if (!parsed) {
        return fail("The update manifest's version \"" + *version + "\" is not a version number.");
    }
    manifest.version = *version;
    manifest.parsed_version = std::move(*parsed);
    if (!read_text(root, "notes", true, manifest.notes)) return fail(field_error("notes"));
    if (!read_text(root, "pub_date", true, manifest.pub_date)) {
        return fail(field_error("pub_date"));
    }

    auto platforms = root.find("platforms");
    if (platforms == root.end() || !platforms->is_object()) {
        return fail("The update manifest's \"platforms\" is missing or not an object.");
    }
    // For example, a manifest that lists only "linux-x86_64" offers nothing to a "linux-aarch64"
    // build.
    auto entry = platforms->find(std::string(target));
    if (entry == platforms->end() || !entry->is_object()) {
        return fail("The update manifest offers no package for " + std::string(target) + ".");
    }
    // Error sentences name the nested member, such as "platforms.linux-x86_64.url".
    const std::string prefix = "platforms." + std::string(target) + ".";
    std::optional<std::string> url;
    std::optional<std::string> signature;
    if (!read_text(*entry, "url", false, url)) return fail(field_error(prefix + "url"));
    if (!read_text(*entry, "signature", false, signature)) {
        return fail(field_error(prefix + "signature"));
    }
    if (auto refusal = refuse_address(*url, policy)) return fail(*refusal);
    manifest.url = std::move(*url);
    manifest.signature = std::move(*signature);
    manifest.raw_json = std::string(json_text);
    return manifest;
}

std::optional<std::string> refuse_signed_version(std::string_view trusted_comment,
                                                 const UpdateManifest& offer,
                                                 std::string_view running) {
    auto current = parse_version(running);
    if (!current) return not_a_running_version(running);
    const std::string not_installed = " — it was not installed.";
    // Limiting the start to the comment's length keeps substr from throwing when the comment is
    // shorter than the prefix: "zentally 3.11.0" gives "3.11.0", and a shorter comment gives an
    // empty text.
    std::string_view signed_version =
        trusted_comment.substr(std::min(trusted_comment.size(), signed_comment_prefix.size()));
    if (!trusted_comment.starts_with(signed_comment_prefix) || !parse_version(signed_version)) {
        return "The update package's signature names no version (its trusted comment is \"" +
               std::string(trusted_comment) + "\", not \"" + std::string(signed_comment_prefix) +
               offer.version + "\")" + not_installed;
    }
    const std::string signed_for =
        "The update package is signed for version " + std::string(signed_version);
    // The two versions are compared as text, so the comment must spell the version exactly as the
    // manifest does.
    if (signed_version != offer.version) {
        return signed_for + ", not " + offer.version + " as offered" + not_installed;
    }
    // An equal version counts as not newer: if 3.11.0 is running and 3.11.0 is offered, the
    // package is refused.
    if (compare_versions(offer.parsed_version, *current) <= 0) {
        return signed_for + ", which is not newer than the running version " +
               std::string(running) + not_installed;
    }
    return std::nullopt;
}

std::string current_target() {
    utsname name{};
    // If uname fails, "linux-unknown" is the key that is looked up in the manifest.
    if (uname(&name) != 0) return "linux-unknown";
    // A machine named "x86_64" gives "linux-x86_64".
    return std::string("linux-") + name.machine;
}

}  // namespace zt::platform::updater
