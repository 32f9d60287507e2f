/*
 * Lets one running copy claim a data folder by taking flock on the folder's own descriptor. The
 * copy that wins binds a Unix socket in the folder. A later copy connects, checks that the peer is
 * the same user, sends "raise\n" and waits for "raised\n". On the holder's side, accept_request
 * filters connections by peer uid, read_request collects bytes across calls until they match the
 * line, and confirm_raised answers without blocking. FolderClaim owns the folder descriptor, which
 * holds the lock, and the listener, and gives both up in release.
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

namespace zt::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view raise_line = "raise\n";
constexpr std::string_view raised_line = "raised\n";
// How long a later copy keeps knocking while the holder is still setting up its socket.
constexpr auto connect_patience = std::chrono::seconds(1);

// Must run before any other call changes errno, which is why each caller builds the reason before
// its close.
std::string system_error_text() {
    return std::strerror(errno);
}

// The socket's address through the folder's open descriptor, so that a folder whose path is
// longer than a socket address may hold still has one.
sockaddr_un socket_address(int folder_fd) {
    // Gives a path such as "/proc/self/fd/5/window.sock". snprintf truncates rather than overflows
    // sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder_fd,
                  window_socket_name);
    return address;
}

// Compares the peer's uid, taken from SO_PEERCRED, with this process's effective uid. A failed
// getsockopt counts as another user.
bool same_user(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

bool is_socket_in(int folder_fd) {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW means a symlink named window.sock is neither taken for a socket nor
    // removed by listen_in.
    return fstatat(folder_fd, window_socket_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISSOCK(info.st_mode);
}

// Called with the lock held, so a socket left in the folder is a crashed holder's.
int listen_in(int folder_fd) {
    // Only a socket is removed. Any other file at the name stays, and bind then fails with -1.
    if (is_socket_in(folder_fd)) unlinkat(folder_fd, window_socket_name, 0);
    // Non-blocking, so accept4 on it returns -1 when no connection is waiting.
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) return -1;
    const sockaddr_un address = socket_address(folder_fd);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(listener);
        return -1;
    }
    // Leaves the socket with owner read and write only. The result is ignored.
    fchmodat(folder_fd, window_socket_name, S_IRUSR | S_IWUSR, 0);
    if (listen(listener, 8) != 0) {
        close(listener);
        // Removes the bound name so no dead socket is left for later copies to knock on.
        unlinkat(folder_fd, window_socket_name, 0);
        return -1;
    }
    return listener;
}

bool send_all(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a peer that has closed give an error instead of SIGPIPE. A partial
        // send loops on the rest.
        const ssize_t n = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Waits up to `answer_ms` for the holder to say that its window is in front.
bool answered_raised(int socket, int answer_ms) {
    std::string answer;
    // The time left is recomputed each pass, so EINTR and partial reads never stretch the
    // deadline. "rai" followed by "sed\n" gives 7 bytes that match. Extra bytes arriving in the
    // same chunk make the compare fail.
    const auto deadline = Clock::now() + std::chrono::milliseconds(answer_ms);
    while (answer.size() < raised_line.size()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{socket, POLLIN, 0};
        const int n = poll(&ready, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        char chunk[16];
        const ssize_t got = recv(socket, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        answer.append(chunk, static_cast<std::size_t>(got));
    }
    return answer == raised_line;
}

// Connects to the holder's socket; false with the reason when there is none to reach.
bool connect_to_holder(int socket, int folder_fd, std::string& reason) {
    const sockaddr_un address = socket_address(folder_fd);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    reason = "its socket cannot be reached: " + system_error_text();
    return false;
}

}  // namespace

FolderClaim::FolderClaim(FolderClaim&& other) noexcept
    : outcome(other.outcome),
      reason(std::move(other.reason)),
      folder_fd_(other.folder_fd_),
      listener_(other.listener_) {
    // The source's descriptors are set to -1 so its destructor releases nothing.
    other.folder_fd_ = -1;
    other.listener_ = -1;
}

FolderClaim& FolderClaim::operator=(FolderClaim&& other) noexcept {
    if (this != &other) {
        // Gives up this claim's own socket and lock before taking the other's.
        release();
        outcome = other.outcome;
        reason = std::move(other.reason);
        folder_fd_ = other.folder_fd_;
        listener_ = other.listener_;
        other.folder_fd_ = -1;
        other.listener_ = -1;
    }
    return *this;
}

FolderClaim::~FolderClaim() {
    release();
}

void FolderClaim::release() {
    if (listener_ >= 0) {
        close(listener_);
        // The socket name is removed while the lock is still held. If the lock went first, a new
        // holder could bind its socket and then lose it to this unlink.
        if (folder_fd_ >= 0) unlinkat(folder_fd_, window_socket_name, 0);
    }
    if (folder_fd_ >= 0) close(folder_fd_);
    listener_ = -1;
    folder_fd_ = -1;
}

FolderClaim claim_data_folder(const std::filesystem::path& folder, int answer_ms) {
    FolderClaim claim;
    std::error_code ignored;
    // Errors are ignored here; the open below reports a folder that is still missing.
    std::filesystem::create_directories(folder, ignored);
    // The descriptor must not reach the web view's processes or a restarted program, or the
    // lock would outlive this copy.
    const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) {
        claim.reason = "cannot open " + folder.string() + ": " + system_error_text();
        return claim;
    }
    const auto give_up = Clock::now() + connect_patience;
    for (;;) {
        // LOCK_NB never waits. On success the outcome is first even when listen_in answers -1.
        if (flock(folder_fd, LOCK_EX | LOCK_NB) == 0) {
            claim.outcome = FolderClaim::Outcome::first;
            claim.folder_fd_ = folder_fd;
            claim.listener_ = listen_in(folder_fd);
            return claim;
        }
        if (errno == EINTR) continue;
        // Any other lock error leaves the outcome unguarded.
        if (errno != EWOULDBLOCK) {
            claim.reason = "cannot lock " + folder.string() + ": " + system_error_text();
            close(folder_fd);
            return claim;
        }
        // A new socket is made on each attempt, and the one from a failed connect is closed below.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0) {
            claim.outcome = FolderClaim::Outcome::other_unreached;
            claim.reason = system_error_text();
            close(folder_fd);
            return claim;
        }
        std::string reason;
        if (connect_to_holder(socket, folder_fd, reason)) {
            // A socket held by another user is never sent the request.
            if (!same_user(socket)) {
                claim.outcome = FolderClaim::Outcome::other_unreached;
                claim.reason = "its socket belongs to another user";
            } else if (send_all(socket, raise_line) && answered_raised(socket, answer_ms)) {
                claim.outcome = FolderClaim::Outcome::raised_other;
            } else {
                claim.outcome = FolderClaim::Outcome::other_unreached;
                claim.reason = "it did not answer";
            }
            close(socket);
            close(folder_fd);
            return claim;
        }
        close(socket);
        // The holder may be starting and not listening yet, or it may be ending: knock again
        // for a moment, and take the folder should it come free.
        if (Clock::now() >= give_up) {
            claim.outcome = FolderClaim::Outcome::other_unreached;
            claim.reason = reason;
            close(folder_fd);
            return claim;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Connections from other users are closed and skipped. The answer is -1 when none is waiting
// (EAGAIN on the non-blocking listener) or on any other accept error.
int accept_request(int listener) {
    for (;;) {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0 && errno == EINTR) continue;
        if (connection < 0) return -1;
        if (same_user(connection)) return connection;
        close(connection);
    }
}

// received persists across calls, so "rai" now and "se\n" later still make a raise. Bytes that
// leave the prefix, such as "rx", or that run past "raise\n" in the same chunk, give refused at
// once. End of stream also gives refused.
RaiseRequest read_request(int connection, std::string& received) {
    for (;;) {
        char chunk[16];
        const ssize_t n = recv(connection, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return RaiseRequest::incomplete;
        if (n <= 0) return RaiseRequest::refused;
        received.append(chunk, static_cast<std::size_t>(n));
        if (!raise_line.starts_with(received)) return RaiseRequest::refused;
        if (received.size() == raise_line.size()) return RaiseRequest::raise;
    }
}

// MSG_DONTWAIT never blocks the holder. A failed or short send is not reported.
void confirm_raised(int connection) {
    (void)send(connection, raised_line.data(), raised_line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace zt::platform
