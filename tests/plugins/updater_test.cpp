/*
 * Tests the updater plugin end to end against a local HTTP server. Each test builds an UpdateSite
 * that serves a signed manifest and package, makes a plugin aimed at a temporary program file, and
 * drives it through call_plugin with a RecordingHost that records channel events. A client must
 * call check first, which answers an offer carrying a rid. It then passes that rid to
 * download_and_install, or to download followed by install. The tests pin the version filter, the
 * exact error texts, the progress events, file modes and cleanup of the temporary folder. They
 * also pin that a package is installed only when its signature and signed version match the offer.
 */
#include "platform/plugins/updater/updater.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support.hpp"

namespace zt::platform::updater {
namespace {

namespace fs = std::filesystem;
using testing::base64;
using testing::call_plugin;
using testing::KeyPair;
using testing::LocalServer;
using testing::RecordingHost;
using testing::Route;
using testing::TempDir;
using testing::with_trusted_comment;
using testing::write_file;

// Path the manifest is served at. It is also the plugin's only endpoint, and what
// server.requested() is compared with when no package download may happen.
constexpr const char* manifest_path = "/updates/latest.json";

// Builds manifest JSON with fixed notes and pub_date and a single platform entry. The entry is
// keyed by the same target the plugin is configured with, so check finds this url and signature.
std::string manifest(const std::string& version, const std::string& url,
                     const std::string& signature) {
    return Json{{"version", version},
                {"notes", "Fixes."},
                {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}}
        .dump();
}

// Returns the low 07777 permission bits, including setuid, setgid and sticky, so modes such as
// 0755 compare exactly. The stat result is not checked, so a missing path yields 0.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A served update: the manifest, the package and its signature, and a program file to replace.
struct UpdateSite {
    TempDir dir;
    KeyPair key;
    LocalServer server;
    // The genuine package bytes, also written to dir/package, which is the file key.sign signs.
    std::string package;
    // Stands for the installed program that an install replaces. It starts as "the old program"
    // with mode 0755.
    fs::path program = dir / "zentally";
    // Where the plugin stages downloads. Every finished or refused install is expected to leave it
    // empty.
    fs::path temp_root = dir / "tmp";
    // Counts calls to end_process, so a test can tell whether install went on to end the process.
    int ended = 0;

    UpdateSite() {
        // 50000 characters cycling through a to z. The "cut short" case below declares this same
        // length.
        for (int i = 0; i < 50000; ++i) package += static_cast<char>('a' + i % 26);
        write_file(dir / "package", package);
        write_file(program, "the old program");
        fs::permissions(program, fs::perms(0755));
        fs::create_directory(temp_root);
        // The default offer, 3.11.0, is newer than the plugin's current 3.10.1, so check offers
        // it.
        offer("3.11.0", package, true);
    }

    // Serves `version` with the body `served` and the real package's signature file: as a
    // release is signed, unless `sig_file` gives another.
    void offer(const std::string& version, const std::string& served, bool send_length,
               std::optional<std::string> sig_file = std::nullopt) {
        // By default the trusted comment is the program name, a space and the version, which the
        // plugin matches against the offered version.
        if (!sig_file) sig_file = key.sign(dir / "package", "zentally " + version);
        // The manifest points the package at /pkg on the same server and carries the signature
        // file base64-encoded. Calling offer again replaces both routes.
        server.route(manifest_path,
                     Route{200, manifest(version, server.url("/pkg"), base64(*sig_file)), true});
        // send_length decides whether /pkg answers with a Content-Length, which the Started event
        // reports.
        server.route("/pkg", Route{200, served, send_length});
    }

    // Each call makes a fresh plugin with empty offer state. With loopback false, the local
    // plain-HTTP server is refused.
    Plugin plugin(bool loopback = true) {
        UpdaterOptions options;
        options.current_version = "3.10.1";
        options.endpoints = {server.url(manifest_path)};
        options.pubkey = key.pubkey_setting();
        options.target = "linux-x86_64";
        options.policy.allow_loopback_http = loopback;
        options.install_target = program;
        options.temp_root = temp_root;
        // Counts instead of ending the process, so a successful install does not end the test run.
        options.end_process = [this] { ++ended; };
        return make_updater_plugin(std::move(options));
    }
};

// Runs check and returns the offer's rid. A failed check is reported non-fatally, and at() then
// throws because the answer has no rid, for example when it is null.
std::uint64_t offered_rid(const Plugin& plugin, RecordingHost& host) {
    Answer checked = call_plugin(plugin, "check", Json::object(), host);
    EXPECT_TRUE(checked.ok) << checked.text;
    return Json::parse(checked.text).at("rid").get<std::uint64_t>();
}

// Checks and installs the site's offer, which must fail with `error` and leave the old program.
void expect_refused(UpdateSite& site, const std::string& error) {
    Plugin plugin = site.plugin();
    RecordingHost host;
    const std::uint64_t rid = offered_rid(plugin, host);
    // "__CHANNEL__:1" names host channel 1, where the plugin posts its download events.
    Answer answer = call_plugin(plugin, "download_and_install",
                                {{"rid", rid}, {"onEvent", "__CHANNEL__:1"}}, host);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, error);
    EXPECT_EQ(testing::read_file(site.program), "the old program");
    EXPECT_EQ(site.ended, 0);
    // Any partly staged download must have been removed when the install was refused.
    EXPECT_TRUE(fs::is_empty(site.temp_root));
}

TEST(UpdaterPlugin, OffersOnlyStrictlyNewerVersions) {
    UpdateSite site;
    Plugin plugin = site.plugin();
    RecordingHost host;
    struct Case {
        const char* version;
        bool offered;
    };
    // A pre-release of a newer version is offered. Build metadata does not make 3.10.1 newer, and
    // a pre-release of 3.10.1 is older than 3.10.1.
    const Case cases[] = {
        {"3.10.2", true},          {"4.0.0", true},        {"3.11.0-rc.1", true}, {"3.10.1", false},
        {"3.10.1+rebuild", false}, {"3.10.1-beta", false}, {"3.9.9", false},      {"2.99.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The one plugin is reused. Each offer replaces the server's routes, so every check reads
        // a new manifest.
        site.offer(c.version, site.package, true);
        Answer answer = call_plugin(plugin, "check", Json::object(), host);
        ASSERT_TRUE(answer.ok) << answer.text;
        Json value = Json::parse(answer.text);
        if (!c.offered) {
            EXPECT_TRUE(value.is_null());
            continue;
        }
        // check answers with renamed fields. pub_date becomes date, notes becomes body, and the
        // whole manifest is returned under rawJson.
        EXPECT_EQ(value["currentVersion"], "3.10.1");
        EXPECT_EQ(value["version"], c.version);
        EXPECT_EQ(value["date"], "2026-12-01T10:00:00Z");
        EXPECT_EQ(value["body"], "Fixes.");
        EXPECT_TRUE(value["rid"].is_number_unsigned());
        EXPECT_EQ(value["rawJson"]["version"], c.version);
    }
    // A 204 answer means no update, and check answers null rather than an error.
    site.server.route(manifest_path, Route{204, "", true});
    EXPECT_EQ(call_plugin(plugin, "check", Json::object(), host).text, "null");
}

TEST(UpdaterPlugin, CheckFailuresSayWhy) {
    UpdateSite site;
    RecordingHost host;
    const std::string endpoint = site.server.url(manifest_path);
    // The plain-http endpoint is refused before any request is sent, which the next check on
    // requested() confirms.
    Answer strict = call_plugin(site.plugin(false), "check", Json::object(), host);
    EXPECT_FALSE(strict.ok);
    EXPECT_EQ(strict.text, "Could not check for updates: The update address \"" + endpoint +
                               "\" is not a secure (https) address.");
    EXPECT_EQ(site.server.requested().size(), 0u);

    Plugin plugin = site.plugin();
    // A non-200 answer is reported with its status, and the body is not shown.
    site.server.route(manifest_path, Route{503, "busy", true});
    EXPECT_EQ(call_plugin(plugin, "check", Json::object(), host).text,
              "Could not check for updates: the server answered HTTP 503");
    // Valid JSON without platforms fails with its own message, without the "Could not check"
    // prefix.
    site.server.route(manifest_path, Route{200, "{\"version\":\"3.11.0\"}", true});
    EXPECT_EQ(call_plugin(plugin, "check", Json::object(), host).text,
              "The update manifest's \"platforms\" is missing or not an object.");
    // The manifest may not send the package over plain HTTP anywhere but the loopback address.
    site.server.route(manifest_path,
                      Route{200, manifest("3.11.0", "http://updates.example/z", "c2ln"), true});
    // The package URL is checked at check time. A non-loopback plain-http URL is refused even
    // though the manifest itself came over loopback.
    EXPECT_EQ(call_plugin(plugin, "check", Json::object(), host).text,
              "The update address \"http://updates.example/z\" is not a secure (https) address.");
}

TEST(UpdaterPlugin, DownloadEventsWithAndWithoutContentLength) {
    for (bool send_length : {true, false}) {
        SCOPED_TRACE(send_length ? "with a length" : "without a length");
        UpdateSite site;
        site.offer("3.11.0", site.package, send_length);
        Plugin plugin = site.plugin();
        RecordingHost host;
        const std::uint64_t rid = offered_rid(plugin, host);
        Answer done = call_plugin(plugin, "download_and_install",
                                  {{"rid", rid}, {"onEvent", "__CHANNEL__:7"}}, host);
        ASSERT_TRUE(done.ok) << done.text;
        EXPECT_EQ(done.text, "null");

        // At least a Started, one Progress and a Finished event.
        ASSERT_GE(host.channels.size(), 3u);
        for (const Json& sent : host.channels) EXPECT_EQ(sent["channel"], 7);
        // Without a Content-Length header, contentLength is JSON null rather than 0.
        const Json length = send_length ? Json(site.package.size()) : Json(nullptr);
        EXPECT_EQ(host.channels.front()["message"],
                  (Json{{"event", "Started"}, {"data", {{"contentLength", length}}}}));
        EXPECT_EQ(host.channels.back()["message"], (Json{{"event", "Finished"}}));
        std::size_t total = 0;
        // Every event between the first and the last must be Progress. Their chunk lengths must
        // add up to exactly the package size, 50000.
        for (std::size_t i = 1; i + 1 < host.channels.size(); ++i) {
            const Json& message = host.channels[i]["message"];
            EXPECT_EQ(message["event"], "Progress");
            total += message["data"]["chunkLength"].get<std::size_t>();
        }
        EXPECT_EQ(total, site.package.size());

        EXPECT_EQ(testing::read_file(site.program), site.package);
        // The replaced program keeps the old file's 0755 mode.
        EXPECT_EQ(mode_of(site.program), 0755u);
        EXPECT_EQ(site.ended, 1);
        EXPECT_TRUE(fs::is_empty(site.temp_root));
        // No file with the checked prefix remains beside the program, so nothing staged next to it
        // is left behind.
        for (const auto& entry : fs::directory_iterator(site.dir.path())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".zentally")) << entry.path();
        }
    }
}

TEST(UpdaterPlugin, DownloadKeepsThePackagePrivateUntilInstall) {
    UpdateSite site;
    Plugin plugin = site.plugin();
    RecordingHost host;
    const std::uint64_t rid = offered_rid(plugin, host);
    // Install before download is refused, and the offer stays usable for the download that
    // follows.
    EXPECT_EQ(call_plugin(plugin, "install", {{"rid", rid}}, host).text,
              "The update has not been downloaded yet.");
    Answer downloaded =
        call_plugin(plugin, "download", {{"rid", rid}, {"onEvent", "__CHANNEL__:1"}}, host);
    ASSERT_TRUE(downloaded.ok) << downloaded.text;
    EXPECT_EQ(testing::read_file(site.program), "the old program");

    // download stages exactly one folder under temp_root. The folder is owner-only (0700) and the
    // package in it is 0600, and the program is not touched yet.
    std::vector<fs::path> folders(fs::directory_iterator(site.temp_root), {});
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(mode_of(folders[0]), 0700u);
    EXPECT_EQ(mode_of(folders[0] / "package"), 0600u);

    Answer installed = call_plugin(plugin, "install", {{"rid", rid}}, host);
    ASSERT_TRUE(installed.ok) << installed.text;
    EXPECT_EQ(testing::read_file(site.program), site.package);
    EXPECT_EQ(site.ended, 1);
    // Install removes the staging folder after replacing the program.
    EXPECT_FALSE(fs::exists(folders[0]));
}

TEST(UpdaterPlugin, NothingIsReplacedWhenTheDownloadFailsOrIsNotSigned) {
    struct Case {
        const char* name;
        Route package;
        std::string error;
    };
    // For "cut short", 50000 bytes are declared but only 10 are sent, so the transfer error
    // reports 50000 - 10 = 49990 bytes remaining.
    const Case cases[] = {
        {"tampered", Route{200, "the evil program", true},
         "The update's signature does not match the downloaded file."},
        {"missing", Route{404, "gone", true},
         "Could not download the update: the server answered HTTP 404"},
        {"cut short", Route{200, std::string(10, 'a'), true, 50000},
         "Could not download the update: transfer closed with 49990 bytes remaining to read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSite site;
        // Replaces only the package route, so the manifest still carries the genuine package's
        // signature.
        site.server.route("/pkg", c.package);
        expect_refused(site, c.error);
    }
}

TEST(UpdaterPlugin, InstallsOnlyAPackageSignedForTheOfferedVersion) {
    struct Case {
        const char* name;
        std::string signed_comment;
        std::string shown_comment;  // when not empty, put in place of the signed one
        std::string error;
    };
    const Case cases[] = {
        {"an older version", "zentally 3.9.0", "",
         "The update package is signed for version 3.9.0, not 3.11.0 as offered — it was not "
         "installed."},
        {"the running version", "zentally 3.10.1", "",
         "The update package is signed for version 3.10.1, not 3.11.0 as offered — it was not "
         "installed."},
        {"a newer version", "zentally 3.12.0", "",
         "The update package is signed for version 3.12.0, not 3.11.0 as offered — it was not "
         "installed."},
        {"no version", "timestamp:1 file:zentally", "",
         "The update package's signature names no version (its trusted comment is "
         "\"timestamp:1 file:zentally\", not \"zentally 3.11.0\") — it was not installed."},
        {"an older version relabelled", "zentally 3.9.0", "zentally 3.11.0",
         "The update's trusted comment does not carry a valid signature."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSite site;
        // Signs the genuine package, so only the signed version text differs from a valid release.
        std::string sig_file = site.key.sign(site.dir / "package", c.signed_comment);
        // Swaps the visible trusted comment without re-signing it. The comment's own signature
        // then fails, which is caught before any version comparison.
        if (!c.shown_comment.empty()) sig_file = with_trusted_comment(sig_file, c.shown_comment);
        site.offer("3.11.0", site.package, true, sig_file);
        expect_refused(site, c.error);
        // Refused from the manifest alone, before any download.
        EXPECT_EQ(site.server.requested(), std::vector<std::string>{manifest_path});
    }
}

TEST(UpdaterPlugin, RefusesUnknownOffersAndMissingArguments) {
    UpdateSite site;
    Plugin plugin = site.plugin();
    RecordingHost host;
    struct Case {
        const char* command;
        Json args;
        std::string error;
    };
    // Arguments are checked by key and type before the offer lookup. An out-of-range rid such as
    // 99 or -1 reaches the lookup, and there a null onEvent passes validation.
    const Case cases[] = {
        {"download_and_install", Json::object(),
         "invalid args `rid` for command `download_and_install`: command download_and_install "
         "missing required key rid"},
        {"download",
         {{"rid", 1}},
         "invalid args `onEvent` for command `download`: command download missing required key "
         "onEvent"},
        {"install",
         {{"rid", "1"}},
         "invalid args `rid` for command `install`: invalid type: string \"1\", expected i64"},
        {"install",
         {{"rid", 99}},
         "The offered update is no longer known; check for updates again."},
        {"download",
         {{"rid", -1}, {"onEvent", nullptr}},
         "The offered update is no longer known; check for updates again."},
    };
    for (const Case& c : cases) {
        // The error text is the trace label because commands repeat across the cases.
        SCOPED_TRACE(c.error);
        Answer answer = call_plugin(plugin, c.command, c.args, host);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.text, c.error);
    }
}

}  // namespace
}  // namespace zt::platform::updater
