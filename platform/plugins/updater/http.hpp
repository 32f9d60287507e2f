#pragma once
// The updater's two transfers over libcurl: the manifest into memory and the package into a
// file. Certificates and host names are always checked; only the addresses that AddressPolicy
// allows are fetched, redirects included.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plugins/updater/manifest.hpp"
#include "platform/result.hpp"

namespace zt::platform::updater {

struct TextFetch {
    long status = 0;
    std::string body;
};

// At most `max_bytes` of body; a larger one fails, as does a transfer that did not end with an
// answer (with curl's reason).
Result<TextFetch> fetch_text(std::string_view url, const AddressPolicy& policy,
                             std::string_view user_agent, std::size_t max_bytes);

struct DownloadEvents {
    // Once, before the first chunk: the body's length when the server gave it.
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::size_t chunk_length)> progress;
};

// Writes the body of a 2xx answer to `fd`; fails with the reason (an HTTP status of another kind
// among them).
Result<void> download_to_fd(std::string_view url, const AddressPolicy& policy,
                            std::string_view user_agent, int fd, const DownloadEvents& events);

}  // namespace zt::platform::updater
