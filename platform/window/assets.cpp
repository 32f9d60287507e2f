/*
 * Serves the app scheme from files embedded as Brotli streams. serve_asset resolves a request path
 * with fallbacks toward index.html, decompresses the matched file and picks its content type from
 * the path's suffix. Every response carries the page's content-security policy, whether it
 * succeeds or fails.
 */
#include "platform/window/assets.hpp"

#include <brotli/decode.h>

#include <array>

namespace zt::platform {

// A linear scan that compares paths exactly and case-sensitively, returning the first match.
const EmbeddedFile* find_asset(std::span<const EmbeddedFile> files, std::string_view path) {
    for (const EmbeddedFile& file : files) {
        if (file.path == path) return &file;
    }
    return nullptr;
}

// Only one leading slash is removed. "/about" becomes "about", then "about.html", then
// "about/index.html" are tried, and it finally falls back to "index.html".
const EmbeddedFile* resolve_asset(std::span<const EmbeddedFile> files,
                                  std::string_view request_path) {
    std::string_view path = request_path;
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.remove_prefix(1);
    }
    if (const EmbeddedFile* file = find_asset(files, path)) return file;
    std::string candidate(path);
    candidate += ".html";
    if (const EmbeddedFile* file = find_asset(files, candidate)) return file;
    candidate.assign(path);
    candidate += "/index.html";
    if (const EmbeddedFile* file = find_asset(files, candidate)) return file;
    return find_asset(files, "index.html");
}

// The suffix is matched case-sensitively and the first match in table order wins, so "logo.PNG"
// falls through to application/octet-stream.
std::string_view content_type_for(std::string_view path) {
    struct Known {
        std::string_view suffix;
        std::string_view type;
    };
    static constexpr std::array<Known, 11> known{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".json", "application/json"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain"},
    }};
    for (const Known& k : known) {
        if (path.ends_with(k.suffix)) return k.type;
    }
    return "application/octet-stream";
}

// Each pass empties the 64 KiB buffer into out while the decoder reports that it needs more
// output; a 150 KiB file takes three passes. Any other result ends the loop. A truncated stream
// (needs more input) or an error then gives nothing, and only success returns the text.
std::optional<std::string> decompress_asset(const EmbeddedFile& file) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return std::nullopt;
    std::string out;
    size_t available_in = file.compressed.size();
    const auto* next_in = reinterpret_cast<const uint8_t*>(file.compressed.data());
    std::array<uint8_t, 64 * 1024> buffer;
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        size_t available_out = buffer.size();
        uint8_t* next_out = buffer.data();
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                               &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    }
    // The decoder is destroyed on every path out of the loop before the result is checked.
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS) {
        return std::nullopt;
    }
    return out;
}

AssetResponse serve_asset(std::span<const EmbeddedFile> files, std::string_view request_path) {
    AssetResponse response;
    // The header is added first so that the 404 and 500 answers carry it too.
    response.headers.emplace_back("Content-Security-Policy",
                                  std::string(page_content_security_policy));
    const EmbeddedFile* file = resolve_asset(files, request_path);
    if (file == nullptr) {
        response.status = 404;
        response.content_type = "text/plain";
        response.body = "Not found";
        return response;
    }
    std::optional<std::string> body = decompress_asset(*file);
    // A damaged stream gives a 500 that names the file's path.
    if (!body) {
        response.status = 500;
        response.content_type = "text/plain";
        response.body = "Could not decompress the page file " + std::string(file->path) + ".";
        return response;
    }
    response.content_type = std::string(content_type_for(file->path));
    response.body = std::move(*body);
    return response;
}

}  // namespace zt::platform
