/*
 * Checks untrusted JSON against size and nesting limits and words the refusals as phrases.
 * request_limit_refusal runs on raw text before parsing: it tests the length, then scans once,
 * tracking only whether it is inside a string and the current bracket depth, without validating
 * the JSON. nested_deeper_than applies the depth rule to an already parsed value.
 */
#include "platform/request_limits.hpp"

#include <utility>
#include <vector>

namespace zt::platform {

std::string depth_refusal(int max_depth) {
    return "nested more than " + std::to_string(max_depth) + " levels deep";
}

std::string size_refusal(std::size_t max_bytes) {
    // Exact multiples of 2^20 read as megabytes: 1048576 gives "larger than 1 MB", while 1500000
    // is given in bytes.
    if (max_bytes % (std::size_t{1} << 20) == 0) {
        return "larger than " + std::to_string(max_bytes >> 20) + " MB";
    }
    return "larger than " + std::to_string(max_bytes) + " bytes";
}

std::optional<std::string> request_limit_refusal(std::string_view text,
                                                 const RequestLimits& limits) {
    // The size is checked first, so oversized text is never scanned.
    if (text.size() > limits.max_bytes) return size_refusal(limits.max_bytes);
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not end the string and brackets inside
                // strings are never counted.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                // Depth counts on opening: with max_depth 2, "[[1]]" passes and "[[[" is refused
                // at its third bracket.
                if (++depth > limits.max_depth) return depth_refusal(limits.max_depth);
                break;
            case ']':
            case '}':
                // never below zero, so stray closers cannot make room for deeper nesting
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return std::nullopt;
}

bool nested_deeper_than(const Json& value, int max_depth) {
    // An explicit stack replaces recursion, so the walk does not recurse however deep the value
    // is. The top value has depth 1, matching the textual count.
    std::vector<std::pair<const Json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        // Only arrays and objects count toward depth: [[1]] with max_depth 2 passes, since the
        // scalar at depth 3 is skipped.
        if (depth > max_depth) return true;
        for (const Json& child : *node) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

}  // namespace zt::platform
