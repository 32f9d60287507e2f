/*
 * Gives the plugin tests their fixtures. TempDir owns a fresh folder that is removed on
 * destruction and backs KeyPair, which runs the minisign tool in a shell. RecordingHost and
 * call_plugin let a test run one plugin command in its own process. LocalServer answers Route
 * entries from a background thread. HeadlessChild forks the built headless host and exchanges one
 * JSON line per request and per answer.
 */
#pragma once
// Shared pieces of the plugin tests: scratch folders, files, a host that records what plugins
// send, a minisign key pair made at test time, and a tiny HTTP server on 127.0.0.1.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/router.hpp"

namespace zt::testing {

namespace fs = std::filesystem;
using platform::Json;

// Creates a uniquely named folder at construction and removes it with everything inside at
// destruction. Copying is deleted so exactly one owner removes it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zt-plugins-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer. On
        // success the pattern holds the created path.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    // Joins a name under the folder without creating or checking anything.
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Truncates any earlier content; binary mode keeps the bytes unchanged.
inline void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string base64(std::string_view bytes) {
    // The encoded length counts a terminating NUL. For 3 bytes the buffer is 5, and the NUL search
    // below trims it to the 4 characters.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.find('\0'));
    return out;
}

// Single quotes keep the shell from splitting or expanding the path in the minisign commands.
inline std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// A minisign key pair without a password, in its own folder.
class KeyPair {
public:
    KeyPair() {
        // -G makes a key, -W skips the password, -p and -s name where the public and secret files
        // go. Tool output is discarded.
        run("minisign -G -W -p " + quoted(pub()) + " -s " + quoted(sec()) + " > /dev/null");
    }
    fs::path pub() const { return dir_ / "key.pub"; }
    fs::path sec() const { return dir_ / "key.sec"; }
    // The configuration's form: Base64 of the whole public-key file.
    std::string pubkey_setting() const { return base64(read_file(pub())); }

    // Signs `file` and answers the signature file's text.
    std::string sign(const fs::path& file, const std::string& trusted_comment,
                     bool legacy = false) const {
        // Every call writes the same file, and its text is read before returning, so a later sign
        // doesn't disturb an earlier result.
        fs::path sig = dir_ / "out.minisig";
        // -l picks the legacy form. The trusted comment goes inside single quotes after -t.
        run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted(sec()) + " -m " +
            quoted(file) + " -x " + quoted(sig) + " -t '" + trusted_comment + "' > /dev/null");
        return read_file(sig);
    }

private:
    static void run(const std::string& command) {
        // Any non-zero status, including the tool being absent, throws with the full command line.
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("minisign failed (is it installed?): " + command);
        }
    }
    // Declared before dir_, so it is constructed first and dir_ can take its path.
    TempDir folder_;
    fs::path dir_ = folder_.path();
};

// Replaces the text of a signature file's trusted comment, leaving its global signature.
inline std::string with_trusted_comment(const std::string& sig_file, const std::string& comment) {
    const std::string marker = "trusted comment: ";
    // Locates the text after "trusted comment: " at a line start, up to the next newline, and
    // splices in the new comment. The following signature line is left as it was, so it no longer
    // matches the comment.
    std::size_t start = sig_file.find("\n" + marker) + 1 + marker.size();
    std::size_t end = sig_file.find('\n', start);
    return sig_file.substr(0, start) + comment + sig_file.substr(end);
}

// Runs posted tasks at once and keeps every channel message and event.
class RecordingHost : public platform::Host {
public:
    // Runs the task at once on the calling thread, so main-thread work has finished before the
    // caller continues.
    void post_to_main(std::function<void()> task) override { task(); }
    void emit(const std::string& event, const Json& payload) override {
        // The lock keeps concurrent emit and send_channel calls from appending to the vectors at
        // the same time.
        std::lock_guard lock(mutex_);
        events.push_back({{"event", event}, {"payload", payload}});
    }
    void send_channel(std::uint64_t channel, const Json& message) override {
        std::lock_guard lock(mutex_);
        channels.push_back({{"channel", channel}, {"message", message}});
    }
    std::vector<Json> events;
    std::vector<Json> channels;

private:
    std::mutex mutex_;
};

// Calls one command of `plugin` directly, as the router would.
inline platform::Answer call_plugin(const platform::Plugin& plugin, const std::string& command,
                                    const Json& args, platform::Host& host,
                                    const Json& scope = nullptr) {
    // Finds the command by name, then builds the request with the full name
    // "plugin:<plugin>|<command>" before running it with the given scope. An unknown name throws.
    for (const platform::PluginCommand& c : plugin.commands) {
        if (c.name == command) {
            platform::Request request{"plugin:" + plugin.name + "|" + command, args, false};
            return platform::run_plugin_command(c, platform::Call{request, scope, host});
        }
    }
    throw std::runtime_error("no command " + command);
}

// An HTTP/1.1 server on 127.0.0.1 that answers each path from a table and closes every
// connection after one answer.
struct Route {
    // Status sent on the first line; 200 unless a test sets another.
    int status = 200;
    std::string body;
    bool send_length = true;   // without it the body ends when the connection closes
    long claimed_length = -1;  // a Content-Length other than the body's
};

// Listens on a kernel-chosen loopback port and serves connections one at a time on its own thread
// until destroyed. Routes may be added while it runs.
class LocalServer {
public:
    LocalServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves the port 0, so the kernel picks a free one, read back by
        // getsockname.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Evaluated left to right, so a failed socket call is caught before bind uses the
        // descriptor.
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("the test server could not listen");
        }
        port_ = ntohs(address.sin_port);
        // Started last, once the port is known.
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting the listening socket down makes the blocked accept4 fail, so serve returns and join
    // can finish. The socket is closed only after the thread is done with it.
    ~LocalServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Guarded because the serving thread reads the table while the test may still be adding
    // routes.
    void route(const std::string& path, Route route) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(route);
    }
    // Returns a copy taken under the lock, so the caller can read it while serving goes on.
    std::vector<std::string> requested() {
        std::lock_guard lock(mutex_);
        return requested_;
    }

private:
    void serve() {
        for (;;) {
            // A failure here, including the one caused by the destructor's shutdown, ends serving.
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            answer(client);
            ::close(client);
        }
    }
    void answer(int client) {
        std::string request;
        char buffer[4096];
        // Reads until the end of the headers; any request body is ignored. A peer that closes
        // first gets no answer.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // The path is the text between the request line's first two spaces. "GET /a.json?x=1
        // HTTP/1.1" gives "/a.json?x=1", query included.
        std::size_t start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find(' ', start) - start);
        // An unrouted path gets a 404 with a short body and a matching length.
        Route route{404, "not here", true};
        {
            std::lock_guard lock(mutex_);
            // Every path is recorded, unrouted ones too.
            requested_.push_back(path);
            auto found = routes_.find(path);
            if (found != routes_.end()) route = found->second;
        }
        // The reason phrase is fixed text whatever the status.
        std::string head = "HTTP/1.1 " + std::to_string(route.status) + " X\r\n";
        if (route.send_length) {
            // A set claimed_length overrides the real size. A route with claimed_length 100 and a
            // 10-byte body announces 100 and sends 10.
            const std::size_t length = route.claimed_length >= 0
                                           ? static_cast<std::size_t>(route.claimed_length)
                                           : route.body.size();
            head += "Content-Length: " + std::to_string(length) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        std::string all = head + route.body;
        for (std::size_t done = 0; done < all.size();) {
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that
            // would end the test process. The loop covers partial sends.
            ssize_t n = ::send(client, all.data() + done, all.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    std::map<std::string, Route> routes_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    // Guards routes_ and requested_, shared between the test thread and the serving thread.
    std::mutex mutex_;
    std::vector<std::string> requested_;
};

// zentally-headless with pipes on its standard input and output and extra environment
// variables.
class HeadlessChild {
public:
    // The child reads the `in` pipe as standard input and writes the `out` pipe as standard
    // output; the parent keeps the opposite ends.
    HeadlessChild(const fs::path& data_home, const std::map<std::string, std::string>& env) {
        int in[2], out[2];
        // O_CLOEXEC keeps stray pipe ends out of the started program. The dup2 copies onto 0 and 1
        // don't carry the flag, so they survive exec.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
        // The build supplies ZT_BINARY_DIR.
        const std::string binary = std::string(ZT_BINARY_DIR) + "/zentally-headless";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
            // Set after XDG_DATA_HOME, so an entry of the same name overrides the data home.
            for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
            ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_child_ = in[1];
        from_child_ = out[0];
    }
    HeadlessChild(const HeadlessChild&) = delete;
    HeadlessChild& operator=(const HeadlessChild&) = delete;
    // Closing the pipes gives the child end of input. The kill and waitpid then stop it and reap
    // it whatever state it is in.
    ~HeadlessChild() {
        if (to_child_ >= 0) ::close(to_child_);
        if (from_child_ >= 0) ::close(from_child_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

    // Sends one request as one JSON line, looping over partial writes. A failed write throws.
    void send(const Json& request) {
        std::string text = request.dump() + "\n";
        for (std::size_t done = 0; done < text.size();) {
            ssize_t n = ::write(to_child_, text.data() + done, text.size() - done);
            if (n <= 0) throw std::runtime_error("zentally-headless stopped reading");
            done += static_cast<std::size_t>(n);
        }
    }
    // The next answer line as JSON; null at the end of output.
    Json answer() {
        // Returns the first complete line already buffered, and reads more only when there is
        // none. Json::parse throws on a line that is not JSON.
        for (;;) {
            std::size_t newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                Json line = Json::parse(buffer_.substr(0, newline));
                buffer_.erase(0, newline + 1);
                return line;
            }
            char chunk[4096];
            ssize_t n = ::read(from_child_, chunk, sizeof chunk);
            if (n <= 0) return nullptr;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Expects the next line to be this request's answer, as the host writes one answer per request
    // in order.
    Json call(const Json& id, const std::string& cmd, const Json& args) {
        send({{"id", id}, {"cmd", cmd}, {"args", args}});
        return answer();
    }

private:
    // Stays -1 if fork fails, so the destructor then kills nothing.
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    // Bytes read past the last returned line, kept for the next answer.
    std::string buffer_;
};

}  // namespace zt::testing
