/*
 * Holds the list of commands the page may call and reads it from the configuration's JSON; lookups
 * scan the list in order, so when two entries name the same command, the first one is the one
 * answered.
 */
#include "platform/acl.hpp"

namespace zt::platform {

Acl::Acl(std::vector<Permission> permissions) : permissions_(std::move(permissions)) {}

const Permission* Acl::find(std::string_view command) const {
    for (const Permission& permission : permissions_) {
        if (permission.command == command) return &permission;
    }
    return nullptr;
}

std::string not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

// An empty array gives a list that allows nothing; a single entry of any other shape rejects the
// whole list rather than being skipped, and an object without "scope" gets the same null scope as
// a bare name.
std::optional<Acl> acl_from_json(const nlohmann::json& list) {
    if (!list.is_array()) return std::nullopt;
    std::vector<Permission> permissions;
    for (const nlohmann::json& entry : list) {
        if (entry.is_string()) {
            permissions.push_back(Permission{entry.get<std::string>(), nullptr});
        } else if (entry.is_object() && entry.contains("command") && entry["command"].is_string()) {
            permissions.push_back(Permission{entry["command"].get<std::string>(),
                                             entry.value("scope", nlohmann::json(nullptr))});
        } else {
            return std::nullopt;
        }
    }
    return Acl(std::move(permissions));
}

}  // namespace zt::platform
