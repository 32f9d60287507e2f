#pragma once
// The page's files, carried inside the executable Brotli-compressed, and the rules that map a
// request path of the app:// scheme onto them.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zt::platform {

struct EmbeddedFile {
    std::string_view path;        // relative to the page's root, without a leading "/"
    std::string_view compressed;  // Brotli stream
};

// Defined by the source that the build generates from the page's built files.
std::span<const EmbeddedFile> page_assets();

struct AssetResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Scripts and styles only from the page's own origin: an injected script could otherwise reach
// every command the page may call.
inline constexpr std::string_view page_content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'self'; "
    "form-action 'self'; frame-ancestors 'none'";

const EmbeddedFile* find_asset(std::span<const EmbeddedFile> files, std::string_view path);

// An empty path is "index.html"; a path that names no file is tried with ".html", then with
// "/index.html", and otherwise answers "index.html". Null only when the set lacks "index.html".
const EmbeddedFile* resolve_asset(std::span<const EmbeddedFile> files,
                                  std::string_view request_path);

std::string_view content_type_for(std::string_view path);

// Nothing when the stream is damaged.
std::optional<std::string> decompress_asset(const EmbeddedFile& file);

// The whole answer to one request of the scheme, the content-security policy included.
AssetResponse serve_asset(std::span<const EmbeddedFile> files, std::string_view request_path);

}  // namespace zt::platform
