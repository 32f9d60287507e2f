// libFuzzer harness: minisign signature and public-key files over arbitrary bytes, each taken as
// the file itself (Base64-encoded here, as the manifest and configuration carry it) and as
// Base64 text. A signature that parses is checked against a fixed payload and the seed corpus's
// public key (a throwaway test key), so the verification path is reached too.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/plugins/updater/minisign.hpp"

namespace {

using namespace zt::platform::updater;

std::string base64(std::string_view bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += digits[(v >> shift) & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// fuzz/seeds/update_signature/zentally.pub; its secret key was thrown away.
constexpr std::string_view kPublicKey =
    "untrusted comment: minisign public key 83A7B42CDC8A398\n"
    "RWSYo8jNQns6CDIUEImxemeZO2paDtvSmVvumyqEsV8U6ryd4grDiRIw\n";

const std::string& payload_file() {
    static const std::string path = [] {
        char name[] = "/tmp/zt-fuzz-payload-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        const std::string_view payload = "zentally fuzz payload\n";
        if (write(fd, payload.data(), payload.size()) != static_cast<ssize_t>(payload.size())) {
            std::abort();
        }
        close(fd);
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const PublicKey key = [] {
        auto parsed = parse_public_key(base64(kPublicKey));
        if (!parsed) std::abort();
        return *parsed;
    }();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)base64_decode(bytes);
    const std::string encoded = base64(bytes);
    if (auto own = parse_public_key(encoded)) (void)key_id_text(own->key_id);
    for (const std::string_view text : {std::string_view(encoded), bytes}) {
        if (auto sig = parse_signature(text)) {
            (void)verify_trusted_comment(*sig, key);
            (void)verify_file(payload_file(), *sig, key);
        }
    }
    return 0;
}
