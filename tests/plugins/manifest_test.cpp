/*
 * Covers the updater's manifest checks. parse_manifest picks one target platform's entry out of a
 * JSON offer and refuses malformed offers with a specific message. refuse_address decides which
 * download addresses are accepted, and refuse_signed_version compares the version named in a
 * signature's trusted comment with the offered and running versions. A last test parses the
 * program's built-in configuration to check that its updater endpoint and key pass the same
 * checks.
 */
#include "platform/plugins/updater/manifest.hpp"

#include <gtest/gtest.h>

#include "lib/program_setup.hpp"
#include "platform/config.hpp"
#include "platform/plugins/updater/minisign.hpp"

namespace zt::platform::updater {
namespace {

// The platform key every test looks up; entries for other platforms are ignored.
constexpr const char* target = "linux-x86_64";

TEST(UpdaterManifest, ReadsAnOffer) {
    // The empty options leave only https addresses acceptable. Pub_date is kept as the text given.
    Result<UpdateManifest> parsed = parse_manifest(
        R"({"version":"3.11.0","notes":"Faster.\n","pub_date":"2026-12-01T10:00:00Z",
            "platforms":{"windows-x86_64":{"url":"https://u.example/a.exe","signature":"w"},
                         "linux-x86_64":{"url":"https://u.example/zentally","signature":"c2ln"}}})",
        target, {});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->version, "3.11.0");
    EXPECT_EQ(parsed->notes, "Faster.\n");
    EXPECT_EQ(parsed->pub_date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(parsed->url, "https://u.example/zentally");
    EXPECT_EQ(parsed->signature, "c2ln");

    // A null notes and an absent pub_date both come back as empty optionals.
    Result<UpdateManifest> bare = parse_manifest(
        R"({"version":"3.11.0","notes":null,
            "platforms":{"linux-x86_64":{"url":"https://u.example/z","signature":"s"}}})",
        target, {});
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_FALSE(bare->notes);
    EXPECT_FALSE(bare->pub_date);
}

TEST(UpdaterManifest, RefusesBrokenManifestsWithTheirReason) {
    const std::string platform =
        R"("platforms":{"linux-x86_64":{"url":"https://u.example/z","signature":"s"}})";
    struct Case {
        std::string json;
        std::string error;
    };
    // Each case keeps the fields checked before it valid, so exactly one check fails. Version is
    // checked before platforms, and a two-part version such as "3.11" is refused. Presence of url
    // and signature comes before the https check, and parse errors from the JSON library are
    // passed through after a fixed prefix.
    const Case cases[] = {
        {"{\"version\": ",
         "Could not read the update manifest: [json.exception.parse_error.101] "
         "parse error at line 1, column 13: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {"[1,2]", "The update manifest is not a JSON object."},
        {"{" + platform + "}", "The update manifest's \"version\" is missing or not a text."},
        {"{\"version\":3," + platform + "}",
         "The update manifest's \"version\" is missing or not a text."},
        {"{\"version\":\"3.11\"," + platform + "}",
         "The update manifest's version \"3.11\" is not a version number."},
        {"{\"version\":\"3.11.0\",\"notes\":[]," + platform + "}",
         "The update manifest's \"notes\" is missing or not a text."},
        {R"({"version":"3.11.0"})",
         "The update manifest's \"platforms\" is missing or not an object."},
        {R"({"version":"3.11.0","platforms":{"windows-x86_64":{"url":"https://u/z","signature":"s"}}})",
         "The update manifest offers no package for linux-x86_64."},
        {R"({"version":"3.11.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
         "The update manifest's \"platforms.linux-x86_64.url\" is missing or not a text."},
        {R"({"version":"3.11.0","platforms":{"linux-x86_64":{"url":"https://u/z"}}})",
         "The update manifest's \"platforms.linux-x86_64.signature\" is missing or not a text."},
        {R"({"version":"3.11.0","platforms":{"linux-x86_64":{"url":"http://u.example/z","signature":"s"}}})",
         "The update address \"http://u.example/z\" is not a secure (https) address."},
        {R"({"version":"3.11.0","platforms":{"linux-x86_64":{"url":"u.example/z","signature":"s"}}})",
         "The update address \"u.example/z\" is not a secure (https) address."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Default options, so even a loopback http address would be refused here.
        Result<UpdateManifest> parsed = parse_manifest(c.json, target, {});
        EXPECT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(UpdaterManifest, PlainHttpOnlyToTheLoopbackAddressAndOnlyWhenAllowed) {
    struct Case {
        const char* url;
        bool strict;
        bool loopback_allowed;
    };
    const Case cases[] = {
        {"https://updates.example/z", true, true},
        {"HTTPS://updates.example/z", true, true},
        {"http://127.0.0.1:8080/z", false, true},
        {"http://localhost:8080/z", false, false},
        {"http://127.0.0.2/z", false, false},
        {"http://127.0.0.1.example/z", false, false},
        {"http://127.0.0.1@evil.example/z", false, false},
        {"ftp://127.0.0.1/z", false, false},
        {"file:///tmp/z", false, false},
        {"not an address", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // refuse_address gives a false value when it accepts, so the negation reads as "accepted".
        EXPECT_EQ(!refuse_address(c.url, {}), c.strict);
        EXPECT_EQ(!refuse_address(c.url, {.allow_loopback_http = true}), c.loopback_allowed);
    }
}

// The trusted comment must be exactly the lower-case program name, one space and the offered
// version. The version must also be newer than the running version "3.10.1".
TEST(UpdaterManifest, TheSignedVersionMustBeTheOfferedOneAndNewer) {
    struct Case {
        const char* comment;
        const char* offered;
        std::optional<std::string> error;
    };
    // Appended to every refusal from refuse_signed_version.
    const std::string not_installed = " — it was not installed.";
    const auto names_no_version = [&](const std::string& comment, const std::string& offered) {
        return "The update package's signature names no version (its trusted comment is \"" +
               comment + "\", not \"zentally " + offered + "\")" + not_installed;
    };
    // The signed text must equal the offered text: "3.11.0+b.7" against offered "3.11.0" is a
    // mismatch. A pre-release of 3.10.1 counts as not newer than 3.10.1, and an equal version is
    // refused too. A "v" prefix, a trailing space, a capital letter or a missing version all give
    // the names-no-version message.
    const Case cases[] = {
        {"zentally 3.11.0", "3.11.0", std::nullopt},
        {"zentally 3.11.0-rc.1+b.7", "3.11.0-rc.1+b.7", std::nullopt},
        {"zentally 3.11.0+b.7", "3.11.0",
         "The update package is signed for version 3.11.0+b.7, not 3.11.0 as offered" +
             not_installed},
        {"zentally 3.10.1", "3.10.1",
         "The update package is signed for version 3.10.1, which is not newer than the running "
         "version 3.10.1" +
             not_installed},
        {"zentally 3.10.1-rc.1", "3.10.1-rc.1",
         "The update package is signed for version 3.10.1-rc.1, which is not newer than the "
         "running version 3.10.1" +
             not_installed},
        {"zentally 3.9.0", "3.9.0",
         "The update package is signed for version 3.9.0, which is not newer than the running "
         "version 3.10.1" +
             not_installed},
        {"Zentally 3.11.0", "3.11.0", names_no_version("Zentally 3.11.0", "3.11.0")},
        {"zentally v3.11.0", "3.11.0", names_no_version("zentally v3.11.0", "3.11.0")},
        {"zentally 3.11.0 ", "3.11.0", names_no_version("zentally 3.11.0 ", "3.11.0")},
        {"zentally", "3.11.0", names_no_version("zentally", "3.11.0")},
        {"", "3.11.0", names_no_version("", "3.11.0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        UpdateManifest offer;
        offer.version = c.offered;
        // Dereferenced without a check, so every offered string in the table must parse as a
        // version.
        offer.parsed_version = *parse_version(c.offered);
        // An empty optional means the signed version is accepted.
        EXPECT_EQ(refuse_signed_version(c.comment, offer, "3.10.1"), c.error);
    }
}

// The built-in settings must hold exactly one endpoint, reachable under the strict address rules,
// and a key setting that parse_public_key accepts.
TEST(UpdaterManifest, BuiltInSettingsAreUsable) {
    Result<AppConfig> built = parse_config(program_config_json());
    ASSERT_TRUE(built) << built.error();
    const UpdaterConfig& updater = built->updater;
    ASSERT_EQ(updater.endpoints.size(), 1u);
    EXPECT_FALSE(refuse_address(updater.endpoints[0], {}));
    EXPECT_TRUE(updater.endpoints[0].ends_with("/updates/latest.json"));
    EXPECT_EQ(updater.pubkey.size(), 152u);
    EXPECT_TRUE(parse_public_key(updater.pubkey));
}

}  // namespace
}  // namespace zt::platform::updater
