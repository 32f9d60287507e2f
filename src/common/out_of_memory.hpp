#pragma once
// What a command answers when memory runs out inside it: its own wording, then the reason,
// rather than the allocator's exception text.

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace zt {

// "there is not enough memory to read the {report}.", e.g. for "orders report".
inline std::string out_of_memory_reason(std::string_view report) {
    std::string text = "there is not enough memory to read the ";
    text += report;
    text += '.';
    return text;
}

// "{wording}: " and the reason, e.g. "Failed to parse orders report: there is not enough memory
// to read the orders report."
inline std::string out_of_memory_message(std::string_view wording, std::string_view report) {
    return std::string(wording) + ": " + out_of_memory_reason(report);
}

// work(), or `message` when an allocation inside it fails (a request beyond what a container may
// hold counts too).
template <class Work>
auto or_out_of_memory(Work&& work, std::string_view message) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return fail(std::string(message));
}

}  // namespace zt
