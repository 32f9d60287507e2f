#pragma once
// The page's permission list: which plugin commands it may call, with an optional scope that the
// plugin itself enforces (the opener's allowed address prefixes, for example).

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::platform {

struct Permission {
    std::string command;             // full name: "plugin:sql|load"
    nlohmann::json scope = nullptr;  // null when the command has none
};

class Acl {
public:
    Acl() = default;
    explicit Acl(std::vector<Permission> permissions);

    // The permission of a command, or nothing when the page may not call it.
    const Permission* find(std::string_view command) const;
    bool allows(std::string_view command) const { return find(command) != nullptr; }

    const std::vector<Permission>& permissions() const { return permissions_; }

private:
    std::vector<Permission> permissions_;
};

// "Command {} not allowed by ACL"
std::string not_allowed_text(std::string_view command);

// Reads a permission list: an array whose entries are a command name, or an object with
// "command" and "scope". Answers nothing for any other shape.
std::optional<Acl> acl_from_json(const nlohmann::json& list);

}  // namespace zt::platform
