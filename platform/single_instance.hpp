#pragma once
// One window per data folder. The first copy holds a lock on the folder itself (flock on the
// directory, so a read-only folder can be locked too, and a crashed copy's lock dies with it)
// and listens on a Unix socket in the folder for the one request it takes: to bring its window
// to the front. A later copy on the same folder finds the lock held, sends that request and
// ends. Only the same user's processes are answered, and only theirs asked.

#include <filesystem>
#include <string>

namespace zt::platform {

// The socket's name inside the data folder.
inline constexpr const char* window_socket_name = "window.sock";

class FolderClaim;

// Creates the folder when it is missing, then claims it or asks its holder to raise its window
// (waiting up to `answer_ms` for it to say it did).
FolderClaim claim_data_folder(const std::filesystem::path& folder, int answer_ms = 5000);

class FolderClaim {
public:
    enum class Outcome {
        first,            // this copy holds the folder
        raised_other,     // another copy holds it and has brought its window to the front
        other_unreached,  // another copy holds it but could not be asked (no socket there)
        unguarded,        // the folder could not be made or locked; nothing is guarded
    };

    FolderClaim() = default;
    FolderClaim(FolderClaim&& other) noexcept;
    FolderClaim& operator=(FolderClaim&& other) noexcept;
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;
    // Removes the socket, then lets go of the lock.
    ~FolderClaim();

    Outcome outcome = Outcome::unguarded;
    std::string reason;  // why the folder is unguarded, or why the other copy was not reached

    // The listening socket of the first copy, or -1 when it could not be made (a read-only
    // folder): its window then cannot be raised by a later copy.
    int requests() const { return listener_; }

private:
    friend FolderClaim claim_data_folder(const std::filesystem::path& folder, int answer_ms);
    void release();
    int folder_fd_ = -1;
    int listener_ = -1;
};

// What one accepted connection has sent so far.
enum class RaiseRequest { incomplete, raise, refused };

// Accepts one waiting connection on `listener`: the connected socket (non-blocking), or -1 when
// there was none or it came from another user.
int accept_request(int listener);

// Reads what `connection` holds now into `received` and answers whether it is the raise request
// (then answer it with `confirm_raised`), still incomplete, or anything else (close it).
RaiseRequest read_request(int connection, std::string& received);
void confirm_raised(int connection);

}  // namespace zt::platform
