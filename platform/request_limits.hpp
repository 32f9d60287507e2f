#pragma once
// The gate every request text passes before it is parsed, in the window's bridge and in
// zentally-headless alike. The JSON library recurses when it copies, compares or writes a value,
// so a request nested without bound would end the program by its stack; a request without a
// size bound would end it by its memory.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/router.hpp"

namespace zt::platform {

struct RequestLimits {
    // The page's deepest request (a dialog's filters) is five levels deep.
    int max_depth = 64;
    // Saving a report sends its payload of tens of megabytes as one text.
    std::size_t max_bytes = std::size_t{256} << 20;
};

// Why `text` is refused, as the end of a sentence ("nested more than 64 levels deep",
// "larger than 256 MB"), or nothing. Brackets inside strings do not count; the text need not
// be valid JSON (the parser refuses that afterwards, never deeper than this scan has seen).
std::optional<std::string> request_limit_refusal(std::string_view text,
                                                 const RequestLimits& limits = {});

// The same depth bound over a value already parsed, without recursion: true when `value`
// holds arrays or objects nested more than `max_depth` levels deep.
bool nested_deeper_than(const Json& value, int max_depth);

std::string depth_refusal(int max_depth);
std::string size_refusal(std::size_t max_bytes);

}  // namespace zt::platform
