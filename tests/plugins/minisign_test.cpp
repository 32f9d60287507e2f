/*
 * Exercises the updater's minisign support against signatures made at test time by the minisign
 * command-line tool through KeyPair. parse_signature reads a Base64-wrapped signature file, and
 * parse_public_key reads the Base64 public-key setting. verify_file checks a downloaded file
 * against both. The cases cover both signature forms, tampering, a foreign key and an edited
 * trusted comment, then malformed input and the Base64 decoder itself.
 */
#include "platform/plugins/updater/minisign.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace zt::platform::updater {
namespace {

using testing::base64;
using testing::KeyPair;
using testing::read_file;
using testing::TempDir;
using testing::with_trusted_comment;
using testing::write_file;

TEST(UpdaterSignature, ChecksFileKeyIdAndTrustedComment) {
    TempDir dir;
    KeyPair key;
    KeyPair other;
    const auto package = dir / "package";
    const auto tampered = dir / "tampered";
    write_file(package, "the new program\n");
    // Differs from the package by one added byte, enough to break any signature over it.
    write_file(tampered, "the new program!\n");

    // The default form is prehashed, as checked after the cases. Passing true asks for the legacy
    // form.
    const std::string prehashed = key.sign(package, "timestamp:1 file:zentally");
    const std::string legacy = key.sign(package, "timestamp:1 file:zentally", true);
    const std::string by_other = other.sign(package, "timestamp:1 file:zentally");
    auto public_key = parse_public_key(key.pubkey_setting());
    ASSERT_TRUE(public_key);
    // Two keys made independently must have different ids, or the wrong-key case would prove
    // nothing.
    const std::string key_id = key_id_text(public_key->key_id);
    const std::string other_id = key_id_text(parse_public_key(other.pubkey_setting())->key_id);
    ASSERT_NE(key_id, other_id);
    // minisign names its key by this id in the public-key file's comment; minisign 0.11 leaves
    // out its leading zeros.
    EXPECT_NE(read_file(key.pub()).find(key_id.substr(key_id.find_first_not_of('0'))),
              std::string::npos);

    struct Case {
        const char* name;
        std::string sig_file;
        std::filesystem::path file;
        std::optional<std::string> error;
    };
    // The foreign key is reported with both ids. The last case keeps the file signature intact but
    // replaces the trusted comment's text, so only the comment's own signature fails.
    const Case cases[] = {
        {"valid", prehashed, package, std::nullopt},
        {"legacy form", legacy, package, std::nullopt},
        {"tampered file", prehashed, tampered,
         "The update's signature does not match the downloaded file."},
        {"tampered file, legacy form", legacy, tampered,
         "The update's signature does not match the downloaded file."},
        {"wrong key id", by_other, package,
         "The update is signed with the key " + other_id + ", not with the program's update key " +
             key_id + "."},
        {"bad global signature", with_trusted_comment(prehashed, "timestamp:2 file:zentally"),
         package, "The update's trusted comment does not carry a valid signature."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The signature is handed over Base64-wrapped, as a whole file, the same shape as the key
        // setting.
        auto signature = parse_signature(base64(c.sig_file));
        ASSERT_TRUE(signature);
        Result<void> verified = verify_file(c.file, *signature, *public_key);
        // Turns the Result into an optional error so success and each refusal compare in one
        // expression.
        EXPECT_EQ(verified ? std::nullopt : std::optional<std::string>(verified.error()), c.error);
    }
    EXPECT_TRUE(parse_signature(base64(prehashed))->prehashed);
    EXPECT_FALSE(parse_signature(base64(legacy))->prehashed);
    EXPECT_EQ(parse_signature(base64(prehashed))->trusted_comment, "timestamp:1 file:zentally");
}

TEST(UpdaterSignature, RefusesWhatIsNoSignatureOrKey) {
    KeyPair key;
    TempDir dir;
    write_file(dir / "f", "x");
    const std::string good = key.sign(dir / "f", "c");
    std::string unknown_algorithm = good;
    // The second line of a signature file holds its Base64 data. `line` is that line's first
    // character, so line + 1 is its second.
    std::size_t line = good.find('\n') + 1;
    // "RW" opens the Base64 of "E"; "RX" is a different algorithm byte.
    unknown_algorithm[line + 1] = 'X';
    // Refused inputs: empty text, non-Base64 text, a lone untrusted comment, a file cut before its
    // trusted comment, a changed algorithm, and a public-key file offered as a signature.
    const std::string not_files[] = {
        "",
        "not base64 at all!",
        base64("untrusted comment: x\n"),
        base64(good.substr(0, good.rfind("trusted comment:"))),
        base64(unknown_algorithm),
        base64(read_file(key.pub())),
    };
    for (const std::string& text : not_files) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_signature(text));
    }
    // A signature file is not accepted as a key, and neither is arbitrary short Base64. The real
    // setting still parses.
    EXPECT_FALSE(parse_public_key(base64(good)));
    EXPECT_FALSE(parse_public_key("dW50cnVzdGVk"));
    EXPECT_TRUE(parse_public_key(key.pubkey_setting()));
}

// Standard alphabet with full padding. A newline between groups is skipped, as "Zm9v\nYmFy" gives
// "foobar". Refused are missing or partial padding, excess '=', data after padding and the
// URL-safe '-'.
TEST(UpdaterSignature, DecodesStandardBase64) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9v\nYmFy", "foobar"},
        {"Zg", std::nullopt},
        {"Zg=", std::nullopt},
        {"Z===", std::nullopt},
        {"Zg==Zg==", std::nullopt},
        {"Zm9-", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty optional marks a refusal; an empty string is a valid decode of empty input.
        EXPECT_EQ(base64_decode(c.text), c.bytes);
    }
}

}  // namespace
}  // namespace zt::platform::updater
