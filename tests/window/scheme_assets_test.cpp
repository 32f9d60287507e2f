/*
 * Tests the serving of embedded page files. resolve_asset maps a request path to one entry of a
 * list of EmbeddedFile, and serve_asset wraps the result in an AssetResponse with status, content
 * type, body and headers. decompress_asset undoes the Brotli packing. Page compresses a small set
 * of files so that served bodies can be compared against their original text.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/assets.hpp"

namespace {

using zt::platform::AssetResponse;
using zt::platform::EmbeddedFile;

// Compresses at quality 5 into a buffer sized by BrotliEncoderMaxCompressedSize, the most Brotli
// can produce for that input. size comes back holding the real length, and the string is cut to
// it. A failed compression shows as a test failure, not an exception.
std::string compress(const std::string& text) {
    std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
    size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const uint8_t*>(text.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// A page the shape of the built one, plus a view page and a folder page to show the fallbacks.
struct Page {
    // The icon entry is built with an explicit length so its embedded zero bytes stay in the
    // string.
    std::vector<std::pair<std::string, std::string>> sources{
        {"index.html", "<!doctype html><title>Zentally</title>"},
        {"assets/index-B7x2.js", "console.log('page');"},
        {"assets/style-Q1w9.css", "body{margin:0}"},
        {"icon.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"about.html", "<p>about</p>"},
        {"guide/index.html", "<p>guide</p>"},
    };
    std::vector<std::string> compressed;
    std::vector<EmbeddedFile> files;

    // Sources are compressed in order, so compressed[i] and files[i] both belong to sources[i].
    Page() {
        for (const auto& [path, text] : sources) compressed.push_back(compress(text));
        for (size_t i = 0; i < sources.size(); ++i) {
            files.push_back({sources[i].first, compressed[i]});
        }
    }
    const std::string& text_of(const std::string& path) const {
        for (const auto& [p, text] : sources) {
            if (p == path) return text;
        }
        throw std::runtime_error("no such file");
    }
};

TEST(SchemeAssets, PathsAndFallbacks) {
    const Page page;
    struct Case {
        std::string request;
        std::string served;
        std::string content_type;
    };
    // An empty path, the root, and index.html with or without a slash all give index.html. An
    // exact path gives that file. A bare name is tried with .html added, then as a folder holding
    // index.html. Any other path falls back to index.html with status 200, including a wrong
    // letter case, a doubled slash or a trailing slash.
    const std::vector<Case> cases{
        {"", "index.html", "text/html"},
        {"/", "index.html", "text/html"},
        {"/index.html", "index.html", "text/html"},
        {"index.html", "index.html", "text/html"},
        {"/assets/index-B7x2.js", "assets/index-B7x2.js", "text/javascript"},
        {"/assets/style-Q1w9.css", "assets/style-Q1w9.css", "text/css"},
        {"/icon.png", "icon.png", "image/png"},
        // a name without its suffix, then a folder
        {"/about", "about.html", "text/html"},
        {"/guide", "guide/index.html", "text/html"},
        // everything else of the page's address space is the page itself
        {"/guide/", "index.html", "text/html"},
        {"/dashboard", "index.html", "text/html"},
        {"/reports/2026-08/", "index.html", "text/html"},
        {"/assets/index-OLD.js", "index.html", "text/html"},
        {"/ICON.PNG", "index.html", "text/html"},
        {"//icon.png", "index.html", "text/html"},
        {"/about.html.html", "index.html", "text/html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("request " + c.request);
        const EmbeddedFile* file = zt::platform::resolve_asset(page.files, c.request);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->path, c.served);
        AssetResponse response = zt::platform::serve_asset(page.files, c.request);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.content_type, c.content_type);
        EXPECT_EQ(response.body, page.text_of(c.served));
    }
}

TEST(SchemeAssets, EveryAnswerCarriesTheStrictPolicy) {
    const Page page;
    // The requests cover the root, a real file and a path that only falls back; each must carry
    // exactly one header, the policy.
    for (const std::string request : {"", "/assets/index-B7x2.js", "/nowhere"}) {
        SCOPED_TRACE("request " + request);
        AssetResponse response = zt::platform::serve_asset(page.files, request);
        ASSERT_EQ(response.headers.size(), 1u);
        EXPECT_EQ(response.headers[0].first, "Content-Security-Policy");
        const std::string& csp = response.headers[0].second;
        EXPECT_EQ(csp,
                  "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
                  "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'self'; "
                  "form-action 'self'; frame-ancestors 'none'");
        // No directive may allow anything marked unsafe.
        EXPECT_EQ(csp.find("unsafe"), std::string::npos);
    }
}

TEST(SchemeAssets, ContentTypesBySuffix) {
    // Only the last suffix decides the type, so a gzip-wrapped html file is octet-stream, as is a
    // name with no suffix.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"index.html", "text/html"},
        {"assets/a.js", "text/javascript"},
        {"assets/a.mjs", "text/javascript"},
        {"assets/a.css", "text/css"},
        {"icon.png", "image/png"},
        {"logo.svg", "image/svg+xml"},
        {"font.woff2", "font/woff2"},
        {"data.json", "application/json"},
        {"notes", "application/octet-stream"},
        {"archive.html.gz", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(zt::platform::content_type_for(path), type);
    }
}

TEST(SchemeAssets, DamagedOrMissingPageIsAnErrorAnswer) {
    // Five bytes of a Brotli stream cannot be finished. serve_asset answers 500 with a message
    // naming the file, and the policy header is still attached.
    const std::string truncated = compress("<!doctype html><title>Zentally</title>").substr(0, 5);
    const std::vector<EmbeddedFile> damaged{{"index.html", truncated}};
    AssetResponse broken = zt::platform::serve_asset(damaged, "/");
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(broken.body, "Could not decompress the page file index.html.");
    EXPECT_EQ(broken.headers.size(), 1u);

    const std::string icon = compress("png");
    // Without index.html there is nothing to fall back to, so an unknown path resolves to null and
    // is served as 404. An exact file still serves its text.
    const std::vector<EmbeddedFile> without_index{{"icon.png", icon}};
    EXPECT_EQ(zt::platform::resolve_asset(without_index, "/dashboard"), nullptr);
    EXPECT_EQ(zt::platform::serve_asset(without_index, "/dashboard").status, 404);
    EXPECT_EQ(zt::platform::serve_asset(without_index, "/icon.png").body, "png");
}

TEST(SchemeAssets, LargeFileDecompressesWhole) {
    std::string script;
    // Forty thousand varied lines give a script far larger than the other test files. The size
    // check confirms it packed to under half, so decompress_asset has to rebuild much more than it
    // is given.
    for (int i = 0; i < 40000; ++i)
        script += "const v" + std::to_string(i) + " = " + std::to_string(i * 7919 % 10007) + ";\n";
    const std::string packed = compress(script);
    ASSERT_LT(packed.size(), script.size() / 2);
    const EmbeddedFile file{"assets/index.js", packed};
    std::optional<std::string> out = zt::platform::decompress_asset(file);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, script);
}

}  // namespace
