/*
 * Reads minisign public-key and signature files that arrive as Base64 of the whole file text, and
 * checks signatures with libsodium's detached Ed25519 verification. Each parser decodes the outer
 * Base64, splits the text into lines, and decodes the second line into fixed-size fields at set
 * offsets. verify_trusted_comment rebuilds the globally signed message from the signature bytes
 * and the comment. verify_file hashes or reads the file, checks the file signature, then checks
 * the trusted comment too. Both checks first go through refuse_key, which starts libsodium once
 * and requires matching key ids.
 */
#include "platform/plugins/updater/minisign.hpp"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace zt::platform::updater {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Maps a character of the standard Base64 alphabet to its 6-bit value, for example 'a' to 26 and
// '/' to 63. It gives -1 for anything else, including '=' and blanks, which base64_decode handles
// before calling it.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The lines of a text, without their line ends (a carriage return before one included).
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // A last line without '\n' ends the loop here. A trailing '\n' leaves the text empty, so
        // no empty last line is added: "a\nb\n" gives two lines.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Copies exactly N bytes, so the view must hold at least N. Every caller passes a part of a buffer
// whose size was checked first (42, 74 or 64 bytes).
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& to, std::string_view from) {
    std::memcpy(to.data(), from.data(), N);
}

bool sodium_ready() {
    // sodium_init runs once, on the first call, through the static's one-time initialisation. A
    // failure is cached as well, so later calls do not retry.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Gives the refusal sentence, or nothing when verification may go on. Every crypto call in this
// file comes after it.
std::optional<std::string> refuse_key(const Signature& sig, const PublicKey& key) {
    if (!sodium_ready()) return "Could not verify the update: libsodium could not start.";
    if (sig.key_id != key.key_id) {
        return "The update is signed with the key " + key_id_text(sig.key_id) +
               ", not with the program's update key " + key_id_text(key.key_id) + ".";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
    std::string out;
    // Each character adds 6 bits to bits; after four characters the 24 bits yield three bytes and
    // the count starts again.
    std::uint32_t bits = 0;
    int count = 0;
    int padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int v = base64_value(c);
        // A data character after any '=' is refused, so padding can only end the text: "TQ==TQ=="
        // fails here.
        if (v < 0 || padding > 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<char>((bits >> 16) & 0xff));
            out.push_back(static_cast<char>((bits >> 8) & 0xff));
            out.push_back(static_cast<char>(bits & 0xff));
            bits = 0;
            count = 0;
        }
    }
    // One leftover character carries no whole byte. Padding needs a remainder and must fill it
    // exactly: two characters need "==" and three need "=", so unpadded input such as "TWE" is
    // refused. Empty input yields an empty string, not nothing.
    if (count == 1 || padding > 2 || (count == 0 && padding > 0) ||
        (count > 0 && padding != 4 - count)) {
        return std::nullopt;
    }
    // Two characters hold 12 bits, whose top 8 are the byte. For "TWE=", bits = 19<<12 | 22<<6 | 4
    // = 79236, giving 79236>>10 = 77 and (79236>>2)&0xff = 97. The leftover low bits are dropped
    // unchecked.
    if (count == 2) {
        out.push_back(static_cast<char>((bits >> 4) & 0xff));
    } else if (count == 3) {
        out.push_back(static_cast<char>((bits >> 10) & 0xff));
        out.push_back(static_cast<char>((bits >> 2) & 0xff));
    }
    return out;
}

std::optional<PublicKey> parse_public_key(std::string_view base64_file) {
    auto file = base64_decode(base64_file);
    if (!file) return std::nullopt;
    std::vector<std::string_view> lines = lines_of(*file);
    // The first line must be the untrusted comment. Only the second line is read; any further
    // lines are ignored.
    if (lines.size() < 2 || !lines[0].starts_with(untrusted_prefix)) return std::nullopt;
    auto bytes = base64_decode(lines[1]);
    // 42 bytes = 2 for "Ed" + 8 for the key id + 32 for the Ed25519 key.
    if (!bytes || bytes->size() != 42 || bytes->substr(0, 2) != "Ed") return std::nullopt;
    PublicKey key;
    copy_bytes(key.key_id, std::string_view(*bytes).substr(2, 8));
    copy_bytes(key.key, std::string_view(*bytes).substr(10, 32));
    return key;
}

std::optional<Signature> parse_signature(std::string_view base64_file) {
    auto file = base64_decode(base64_file);
    if (!file) return std::nullopt;
    std::vector<std::string_view> lines = lines_of(*file);
    // The four lines are: untrusted comment, signature bytes, trusted comment, global signature.
    if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) ||
        !lines[2].starts_with(trusted_prefix)) {
        return std::nullopt;
    }
    auto bytes = base64_decode(lines[1]);
    auto global = base64_decode(lines[3]);
    // 74 = 2 algorithm bytes + 8 key-id bytes + 64 signature bytes; the global signature alone is
    // 64.
    if (!bytes || bytes->size() != 74 || !global || global->size() != 64) return std::nullopt;
    Signature sig;
    std::string_view algorithm = std::string_view(*bytes).substr(0, 2);
    if (algorithm == "ED") {
        sig.prehashed = true;
    } else if (algorithm == "Ed") {
        sig.prehashed = false;
    } else {
        // Only the two algorithm tags are accepted; any other pair makes the whole file
        // unreadable.
        return std::nullopt;
    }
    copy_bytes(sig.key_id, std::string_view(*bytes).substr(2, 8));
    copy_bytes(sig.signature, std::string_view(*bytes).substr(10, 64));
    // The comment is the text after the prefix, line end already stripped by lines_of. The global
    // signature covers exactly these bytes.
    sig.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    copy_bytes(sig.global_signature, *global);
    return sig;
}

std::string key_id_text(const std::array<std::uint8_t, 8>& key_id) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    // `i-- > 0` tests i before lowering it, so the loop visits indexes 7 down to 0. A key id
    // ending in 0xAB therefore starts its text with "AB".
    for (std::size_t i = key_id.size(); i-- > 0;) {
        text.push_back(digits[key_id[i] >> 4]);
        text.push_back(digits[key_id[i] & 0xf]);
    }
    return text;
}

Result<void> verify_trusted_comment(const Signature& sig, const PublicKey& key) {
    if (auto refusal = refuse_key(sig, key)) return fail(*refusal);
    // minisign's global signature covers the 64 signature bytes followed by the comment.
    std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
    global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    // libsodium answers 0 only for a valid signature, so any other value refuses.
    if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                    key.key.data()) != 0) {
        return fail("The update's trusted comment does not carry a valid signature.");
    }
    return {};
}

Result<void> verify_file(const std::filesystem::path& file, const Signature& sig,
                         const PublicKey& key) {
    if (auto refusal = refuse_key(sig, key)) return fail(*refusal);
    std::ifstream in(file, std::ios::binary);
    // errno here is the one left by the failed open.
    if (!in) return fail("Could not verify the update: " + std::string(std::strerror(errno)));

    std::vector<unsigned char> message;
    // Streams the file in 64 KiB chunks into an unkeyed BLAKE2b state with the 64-byte output
    // size, so a large package is never held whole in memory.
    if (sig.prehashed) {
        crypto_generichash_state state;
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        std::vector<char> buffer(1 << 16);
        // The last read sets eof and fail, but gcount still gives its partial count, which is
        // hashed before the loop ends.
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            crypto_generichash_update(&state, reinterpret_cast<unsigned char*>(buffer.data()),
                                      static_cast<unsigned long long>(in.gcount()));
        }
        message.resize(crypto_generichash_BYTES_MAX);
        crypto_generichash_final(&state, message.data(), message.size());
    } else {
        // The legacy form signs the raw file, so the whole file is read into memory.
        message.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // At end of file the stream has eof and fail set; only bad() marks a real read error.
    if (in.bad()) {
        return fail("Could not verify the update: the downloaded file could not be read.");
    }

    if (crypto_sign_verify_detached(sig.signature.data(), message.data(), message.size(),
                                    key.key.data()) != 0) {
        return fail("The update's signature does not match the downloaded file.");
    }
    // A good file signature is not enough: the trusted comment must verify as well. The key check
    // runs again inside that call.
    return verify_trusted_comment(sig, key);
}

}  // namespace zt::platform::updater
