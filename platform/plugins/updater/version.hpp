#pragma once
// Semantic versions as the update manifest and the configuration write them: MAJOR.MINOR.PATCH
// with an optional pre-release after "-" and build metadata after "+".

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::platform::updater {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // the dot-separated identifiers; empty for a release
};

// Nothing for a text that is not a semantic version (leading zeros, empty identifiers, blanks).
std::optional<Version> parse_version(std::string_view text);

// The sentence refusing a running version text that parse_version does not read.
std::string not_a_running_version(std::string_view text);

// Precedence: build metadata does not count, a pre-release comes before its release, numeric
// identifiers compare as numbers and before alphanumeric ones.
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace zt::platform::updater
