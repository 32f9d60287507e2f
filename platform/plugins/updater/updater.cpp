/*
 * Builds the "updater" plugin around one State shared by every command, holding the options and a
 * table of offers under rising ids. check fetches a manifest and stores an Offer when it names a
 * newer version. download finds the offer, checks key and signed version, streams the package into
 * a fresh private folder, verifies it and writes the folder back onto the offer; install needs
 * that download first, verifies again, replaces the target file and ends the process. The mutex
 * guards only the table and the id counter; network, disk and crypto work runs on copies of
 * offers, outside the lock.
 */
#include "platform/plugins/updater/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/plugins/updater/http.hpp"
#include "platform/plugins/updater/minisign.hpp"

namespace zt::platform::updater {
namespace {

namespace fs = std::filesystem;

// Must run before any other call that may change errno; replace_file's give_up captures it first
// for that reason.
std::string os_error() {
    return std::strerror(errno);
}

// Sole owner of one descriptor, closed on destruction; copying is deleted so only one object ever
// closes it.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Answers close's own failure, which for a written file can be the first word of a full disk.
    bool reset() {
        // -1 means nothing is held, so a second reset, or the destructor after an explicit reset,
        // does nothing.
        if (fd_ < 0) return true;
        int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

// folder and package are set together by download and cleared together by remove_folder; package
// lies inside folder.
struct Offer {
    UpdateManifest manifest;
    fs::path folder;  // the private folder of the download, empty until one finished
    fs::path package;
};

// Held through a shared_ptr by every command function and by on_exit. next_id starts at 1 and only
// grows, so no id is handed out twice in one run.
struct State {
    UpdaterOptions options;
    std::string user_agent;
    std::mutex mutex;
    std::uint64_t next_id = 1;
    std::map<std::uint64_t, Offer> offers;

    ~State() {
        // Removes whatever download folders are still recorded when the last holder of the state
        // goes away.
        for (auto& [id, offer] : offers) remove_folder(offer);
    }

    // Removal errors are ignored through the error_code. Clearing both paths makes a second call a
    // no-op and marks the offer as not downloaded.
    static void remove_folder(Offer& offer) {
        if (offer.folder.empty()) return;
        std::error_code ec;
        fs::remove_all(offer.folder, ec);
        offer.folder.clear();
        offer.package.clear();
    }
};

Answer check(State& state) {
    std::string last_error = "no update endpoint is configured";
    // Endpoints are tried in order. A failed fetch or a non-2xx status moves on to the next and
    // keeps its reason for the final message.
    for (const std::string& endpoint : state.options.endpoints) {
        Result<TextFetch> fetched =
            fetch_text(endpoint, state.options.policy, state.user_agent, max_manifest_bytes);
        if (!fetched) {
            last_error = fetched.error();
            continue;
        }
        // 204 means there is no update; it answers null at once without trying later endpoints.
        if (fetched->status == 204) return answer_json(nullptr);
        if (fetched->status < 200 || fetched->status >= 300) {
            last_error = "the server answered HTTP " + std::to_string(fetched->status);
            continue;
        }
        Result<UpdateManifest> parsed =
            parse_manifest(fetched->body, state.options.target, state.options.policy);
        // An unreadable manifest ends the check at once instead of falling back to another
        // endpoint.
        if (!parsed) return answer_error(parsed.error());
        const UpdateManifest& manifest = *parsed;

        auto current = parse_version(state.options.current_version);
        if (!current) return answer_error(not_a_running_version(state.options.current_version));
        // Only a strictly newer version is offered. Running 1.2.0 against a manifest of 1.2.0-rc.1
        // compares below zero, so the answer is null.
        if (compare_versions(manifest.parsed_version, *current) <= 0) return answer_json(nullptr);

        Json offer = {{"currentVersion", state.options.current_version},
                      {"version", manifest.version},
                      {"date", manifest.pub_date ? Json(*manifest.pub_date) : Json(nullptr)},
                      {"body", manifest.notes ? Json(*manifest.notes) : Json(nullptr)},
                      {"rawJson", Json::parse(manifest.raw_json)}};
        // The lock covers only taking the id and inserting. Every successful check adds a new
        // entry, even for a manifest seen before.
        std::lock_guard lock(state.mutex);
        const std::uint64_t id = state.next_id++;
        offer["rid"] = id;
        state.offers.emplace(id, Offer{manifest, {}, {}});
        return answer_json(offer);
    }
    return answer_error("Could not check for updates: " + last_error);
}

std::optional<Offer> find_offer(State& state, std::uint64_t id) {
    std::lock_guard lock(state.mutex);
    auto found = state.offers.find(id);
    if (found == state.offers.end()) return std::nullopt;
    // Returns a copy, so the caller can work without the lock; later changes to the table are not
    // seen through it.
    return found->second;
}

std::string unknown_offer() {
    return "The offered update is no longer known; check for updates again.";
}

struct Keys {
    PublicKey key;
    Signature signature;
};

// Also refuses an offer whose signed version is not the offered one, before anything is
// downloaded: the version a manifest names is only believed when the key signed it.
Result<Keys> read_keys(const State& state, const Offer& offer) {
    auto key = parse_public_key(state.options.pubkey);
    if (!key) return fail("The program's update key is not a minisign public key.");
    auto signature = parse_signature(offer.manifest.signature);
    if (!signature) return fail("The update's signature is not a minisign signature.");
    // This also refuses a signature made with a key id other than the configured one.
    if (Result<void> verified = verify_trusted_comment(*signature, *key); !verified) {
        return std::move(verified).take_error();
    }
    // The signed comment is held against the offered manifest and the running version; any refusal
    // sentence becomes the failure.
    if (auto refusal = refuse_signed_version(signature->trusted_comment, offer.manifest,
                                             state.options.current_version)) {
        return fail(*refusal);
    }
    return Keys{*key, *signature};
}

// Streams the package into a new private folder and verifies it; the folder is removed again
// unless the file passed.
Result<void> download(State& state, std::uint64_t id, std::optional<std::uint64_t> channel,
                      Host& host) {
    auto offer = find_offer(state, id);
    if (!offer) return fail(unknown_offer());
    Result<Keys> keys = read_keys(state, *offer);
    if (!keys) return std::move(keys).take_error();

    fs::path root = state.options.temp_root;
    // An empty temp_root falls back to the system's temporary folder.
    if (root.empty()) {
        std::error_code ec;
        root = fs::temp_directory_path(ec);
        if (ec) return fail("Could not download the update: " + ec.message());
    }
    // mkdtemp replaces the six X's with unique characters and creates the folder readable only by
    // its owner.
    std::string pattern = (root / "zentally-update-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return fail("Could not download the update: " + os_error());
    }
    // Works on a copy; the table entry changes only at the end, under the lock.
    Offer done = *offer;
    done.folder = pattern;
    done.package = done.folder / "package";
    // Removes the new folder with its contents, so any failure after mkdtemp leaves nothing
    // behind.
    auto give_up = [&](std::string reason) -> Result<void> {
        State::remove_folder(done);
        return fail(std::move(reason));
    };

    // O_EXCL with O_NOFOLLOW fails if anything already exists at the path instead of writing
    // through it; 0600 keeps the file owner-only.
    Fd fd(::open(done.package.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) return give_up("Could not download the update: " + os_error());
    // Events go out only when the caller gave a channel; without one the download runs silently.
    auto send = [&](const Json& message) {
        if (channel) host.send_channel(*channel, message);
    };
    DownloadEvents events;
    events.started = [&](std::optional<std::uint64_t> length) {
        send({{"event", "Started"},
              {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
    };
    events.progress = [&](std::size_t chunk) {
        send({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
    };
    if (Result<void> fetched = download_to_fd(offer->manifest.url, state.options.policy,
                                              state.user_agent, fd.get(), events);
        !fetched) {
        return give_up("Could not download the update: " + fetched.error());
    }
    // The data is flushed and the descriptor closed before "Finished", so a full disk shows up as
    // an error here rather than as a bad signature later.
    if (::fsync(fd.get()) != 0 || !fd.reset()) {
        return give_up("Could not download the update: " + os_error());
    }
    send({{"event", "Finished"}});

    // Verification reads the closed file back by its path.
    if (Result<void> verified = verify_file(done.package, keys->signature, keys->key); !verified) {
        return give_up(verified.error());
    }

    std::lock_guard lock(state.mutex);
    auto found = state.offers.find(id);
    // If the id has left the table meanwhile, the new folder is removed and the download refused.
    if (found == state.offers.end()) return give_up(unknown_offer());
    // The folder from an earlier download of the same offer is removed before the new result
    // replaces it.
    State::remove_folder(found->second);
    found->second = done;
    return {};
}

Result<fs::path> running_executable() {
    std::error_code ec;
    // On Linux this link names the running program's file; the kernel appends " (deleted)" once
    // that file has been unlinked.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(ec.message());
    if (self.string().ends_with(" (deleted)")) {
        return fail("the running program's file has been removed");
    }
    return self;
}

// Copies `package` next to `target` and renames the copy over it, so the target is at every
// moment either the old program or the whole new one.
Result<void> replace_file(const fs::path& package, const fs::path& target) {
    struct stat old_stat {};
    mode_t mode = 0755;
    // Keeps the old file's permission bits; if stat fails, for example because there is no target
    // yet, the copy gets 0755.
    if (::stat(target.c_str(), &old_stat) == 0) mode = old_stat.st_mode & 07777;

    // The hidden copy sits in the target's own folder, so the rename stays within one file system,
    // where it replaces the name in one step.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    Fd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.get() < 0) return fail(os_error());
    // Captures the error text first, because unlink can change errno.
    auto give_up = [&]() -> Result<void> {
        std::string reason = os_error();
        ::unlink(temp.c_str());
        return fail(std::move(reason));
    };
    Fd in(::open(package.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0) return give_up();
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than treated as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return give_up();
        if (n == 0) break;
        // write may take fewer bytes than asked; the loop continues from where it stopped until
        // the chunk is written.
        for (ssize_t done = 0; done < n;) {
            ssize_t wrote = ::write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) return give_up();
            done += wrote;
        }
    }
    // Permissions, data and close are settled before the rename, so the target name never points
    // at an incomplete file.
    if (::fchmod(out.get(), mode) != 0 || ::fsync(out.get()) != 0 || !out.reset()) {
        return give_up();
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) return give_up();
    // Syncing the folder makes the rename itself durable. Its failure is not reported, since the
    // replacement has already happened.
    Fd folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
    return {};
}

Result<void> install(State& state, std::uint64_t id) {
    auto offer = find_offer(state, id);
    if (!offer) return fail(unknown_offer());
    // Only an offer whose download finished and passed verification has a package.
    if (offer->package.empty()) return fail("The update has not been downloaded yet.");
    Result<Keys> keys = read_keys(state, *offer);
    if (!keys) return std::move(keys).take_error();
    // The file is checked again right before it replaces anything.
    if (Result<void> verified = verify_file(offer->package, keys->signature, keys->key);
        !verified) {
        // The verification failure is returned with its own sentence, without the install prefix.
        return verified;
    }

    fs::path target = state.options.install_target;
    if (target.empty()) {
        Result<fs::path> self = running_executable();
        if (!self) return fail("Could not install the update: " + self.error());
        target = std::move(*self);
    }
    if (Result<void> replaced = replace_file(offer->package, target); !replaced) {
        return fail("Could not install the update: " + replaced.error());
    }
    {
        std::lock_guard lock(state.mutex);
        auto found = state.offers.find(id);
        // The download folder is removed only after a successful replacement; a failed install
        // keeps it for another attempt.
        if (found != state.offers.end()) State::remove_folder(found->second);
    }
    // Without a hook, stdio buffers are flushed and _Exit ends the process at once, skipping
    // destructors and on_exit, so the folder had to be removed above.
    if (state.options.end_process) {
        state.options.end_process();
    } else {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    // Reached only when an end_process hook returns.
    return {};
}

std::optional<std::uint64_t> rid_of(const Json& args) {
    std::int64_t rid = args.at("rid").get<std::int64_t>();
    // A negative id cannot name an offer, since ids start at 1.
    if (rid < 0) return std::nullopt;
    return static_cast<std::uint64_t>(rid);
}

}  // namespace

Plugin make_updater_plugin(UpdaterOptions options) {
    auto state = std::make_shared<State>();
    // The user agent is built before options is moved, while current_version is still readable
    // from it.
    state->user_agent = "Zentally/" + options.current_version;
    state->options = std::move(options);

    // Makes the command function for both download commands; the only difference is whether
    // install follows. Each captures the shared state.
    auto downloading = [state](bool then_install) {
        return [state, then_install](const Call& call) {
            const Request& r = call.request;
            auto rid = rid_of(r.args);
            if (!rid) return answer_error(unknown_offer());
            if (Result<void> downloaded =
                    download(*state, *rid, channel_id(r.args["onEvent"]), call.host);
                !downloaded) {
                return answer_error(downloaded.error());
            }
            // The follow-up install verifies the file once more before replacing anything.
            if (then_install) {
                if (Result<void> installed = install(*state, *rid); !installed) {
                    return answer_error(installed.error());
                }
            }
            return answer_json(nullptr);
        };
    };

    auto install_offer = [state](const Call& call) {
        auto rid = rid_of(call.request.args);
        if (!rid) return answer_error(unknown_offer());
        if (Result<void> installed = install(*state, *rid); !installed) {
            return answer_error(installed.error());
        }
        return answer_json(nullptr);
    };

    Plugin plugin{"updater", {}, {}};
    plugin.commands.push_back({"check", [state](const Call&) { return check(*state); }});
    // Both download commands share one argument list: an integer rid and an onEvent of any kind.
    const std::vector<ArgSpec> download_args{{"rid", ArgKind::integer}, {"onEvent", ArgKind::any}};
    plugin.commands.push_back(
        {.name = "download", .fn = downloading(false), .args = download_args});
    plugin.commands.push_back(
        {.name = "download_and_install", .fn = downloading(true), .args = download_args});
    plugin.commands.push_back(
        {.name = "install", .fn = install_offer, .args = {{"rid", ArgKind::integer}}});
    plugin.on_exit = [state] {
        std::lock_guard lock(state->mutex);
        // Takes the lock because on_exit may run while other commands still use the table.
        for (auto& [id, offer] : state->offers) State::remove_folder(offer);
    };
    return plugin;
}

}  // namespace zt::platform::updater
