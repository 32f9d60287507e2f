#pragma once
// A child zentally-headless with pipes on its standard input and output, for tests that drive
// the real binary; and a forked child for work that must not touch the test process (resource
// limits, mounts).

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace zt::testing {

// How long a test waits for an answer that is due at once. A host that hangs still fails the test,
// but a machine under heavy load (16 and more on 8 cores) that starts the host or reads a file
// many times slower than an idle one does not.
inline constexpr int answer_budget_ms = 60000;

inline std::string headless_binary() {
    return std::string(ZT_BINARY_DIR) + "/zentally-headless";
}

class Child {
public:
    // Starts the headless host with XDG_DATA_HOME set to `data_home`.
    explicit Child(const std::string& data_home) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
        std::string binary = headless_binary();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            setenv("XDG_DATA_HOME", data_home.c_str(), 1);
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_child_ = in[1];
        from_child_ = out[0];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        close_input();
        if (from_child_ >= 0) close(from_child_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait();
        }
    }

    // False once the child is gone.
    bool send(std::string_view line) {
        std::string text(line);
        text += '\n';
        std::string_view rest = text;
        while (!rest.empty()) {
            ssize_t n = ::write(to_child_, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // One answer line without its line break; false at end of output.
    bool read_line(std::string& line) {
        line.clear();
        for (;;) {
            auto newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return true;
            }
            char chunk[4096];
            ssize_t n = ::read(from_child_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // The same, but false when no whole line came within `timeout_ms` (`answer_budget_ms` for an
    // answer that is due at once).
    bool read_line_within(std::string& line, int timeout_ms) {
        line.clear();
        for (;;) {
            if (buffer_.find('\n') != std::string::npos) return read_line(line);
            pollfd ready{from_child_, POLLIN, 0};
            const int n = ::poll(&ready, 1, timeout_ms);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            char chunk[4096];
            const ssize_t got = ::read(from_child_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    void close_input() {
        if (to_child_ >= 0) close(to_child_);
        to_child_ = -1;
    }

    void kill_hard() { kill(pid_, SIGKILL); }

    // The exit status, or -signal when a signal ended it.
    int wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (WIFSIGNALED(status)) return -WTERMSIG(status);
        return WEXITSTATUS(status);
    }

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string buffer_;
};

// Runs `work` in a forked child and answers the text it returned, or how the child ended.
inline std::string run_in_child(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string answer = work();
        for (std::size_t done = 0; done < answer.size();) {
            const ssize_t n = ::write(fds[1], answer.data() + done, answer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(1);
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string answer;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return "child exited " + std::to_string(WEXITSTATUS(status));
    return answer;
}

// Root may write anywhere; without these capabilities (in a child) it meets the file modes as
// any user does, so that a folder made read-only is read-only to it.
inline void meet_file_modes() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
    }
    syscall(SYS_capset, &header, data);
}

// Caps the address space at what the process maps now plus `extra` bytes (in a child).
inline void cap_address_space(unsigned long long extra) {
    const int fd = open("/proc/self/statm", O_RDONLY);
    char buf[64] = {};
    const ssize_t n = fd < 0 ? -1 : read(fd, buf, sizeof buf - 1);
    if (fd >= 0) close(fd);
    unsigned long long pages = 0;
    if (n > 0) std::from_chars(buf, buf + n, pages);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max =
        pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + extra;
    setrlimit(RLIMIT_AS, &limit);
}

}  // namespace zt::testing
