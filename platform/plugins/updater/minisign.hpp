#pragma once
// minisign signatures over Ed25519: the public-key file and the signature file as the update
// manifest and the configuration carry them (each file's text, Base64-encoded), and the check of
// a file against both.
//
// A signature line holds the algorithm ("ED": the file's BLAKE2b-512 digest is signed; "Ed": the
// file itself, the legacy form), the signer's 8-byte key id and the 64-byte signature. The
// trusted comment is covered by the global signature, made over the signature and the comment.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace zt::platform::updater {

struct PublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    bool prehashed = true;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// Standard Base64 with padding; blanks and line breaks are skipped. Nothing for other input.
std::optional<std::string> base64_decode(std::string_view text);

// Both take the Base64 text of the whole file and answer nothing when it is not one.
std::optional<PublicKey> parse_public_key(std::string_view base64_file);
std::optional<Signature> parse_signature(std::string_view base64_file);

// The key id as minisign prints it: 16 upper-case hexadecimal digits, last byte first.
std::string key_id_text(const std::array<std::uint8_t, 8>& key_id);

// Passes when the trusted comment carries a good global signature of `key`, else fails with the
// sentence that says what is wrong. It needs no file, so an offer can be judged before its
// download.
Result<void> verify_trusted_comment(const Signature& sig, const PublicKey& key);

// Passes when the file carries a good signature of `key` (its trusted comment included), else
// fails with the sentence that says what is wrong.
Result<void> verify_file(const std::filesystem::path& file, const Signature& sig,
                         const PublicKey& key);

}  // namespace zt::platform::updater
