// One window per data folder: the first claim holds the folder and listens, a later one asks it
// to raise its window, a crashed holder's lock and socket block nobody, and only the one request
// is taken.

#include "platform/single_instance.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../lib/child_process.hpp"

namespace zt::platform {
namespace {

namespace fs = std::filesystem;
using Outcome = FolderClaim::Outcome;

// Each test gets a fresh directory made by mkdtemp; folder() lies inside it but SetUp does not
// create it.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zt-instance-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why it gets the string's own writable
        // buffer.
        root = mkdtemp(tmpl.data());
    }
    void TearDown() override {
        // Write permission is restored on every directory first, since a test makes the folder
        // 0555 and remove_all could not delete entries inside it otherwise.
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_directory()) chmod(entry.path().c_str(), 0755);
        }
        fs::remove_all(root);
    }

    fs::path folder() const { return root / "com.zentally.app"; }
    // Where a first claim is expected to leave its listening socket.
    fs::path socket_file() const { return folder() / window_socket_name; }

    fs::path root;
};

// What the window does with its listener: answers each raise request until stopped, counting
// them.
class Holder {
public:
    // thread_ is declared last, so stop_ and raised_ are initialised before serve starts running
    // on it.
    explicit Holder(int listener) : thread_([this, listener] { serve(listener); }) {}
    // serve sees stop_ within one 20 ms poll timeout, so the join returns promptly.
    ~Holder() {
        stop_ = true;
        thread_.join();
    }
    int raised() const { return raised_; }

private:
    void serve(int listener) {
        while (!stop_) {
            pollfd ready{listener, POLLIN, 0};
            // The short timeout lets the loop recheck stop_; a timeout or poll error just loops
            // again.
            if (poll(&ready, 1, 20) <= 0) continue;
            const int connection = accept_request(listener);
            if (connection < 0) continue;
            std::string received;
            RaiseRequest request = RaiseRequest::incomplete;
            // read_request keeps adding to received across calls, returning incomplete until it
            // can judge the request; stopping meanwhile leaves the connection unanswered.
            while (request == RaiseRequest::incomplete && !stop_) {
                pollfd data{connection, POLLIN, 0};
                poll(&data, 1, 20);
                request = read_request(connection, received);
            }
            if (request == RaiseRequest::raise) {
                ++raised_;
                // Only a raise request is confirmed; refused connections are closed without a
                // reply.
                confirm_raised(connection);
            }
            close(connection);
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> raised_{0};
    std::thread thread_;
};

TEST_F(SingleInstance, TheFirstHoldsTheFolderAndALaterOneRaisesItsWindow) {
    FolderClaim first = claim_data_folder(folder());
    ASSERT_EQ(first.outcome, Outcome::first) << first.reason;
    // requests() is the listener's descriptor, -1 when the claim has none.
    ASSERT_GE(first.requests(), 0);
    struct stat info {};
    ASSERT_EQ(stat(socket_file().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The socket is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    {
        Holder holder(first.requests());
        // Each later claim returns after the holder confirmed it, so the count is already n when
        // checked.
        for (int n = 1; n <= 2; ++n) {
            SCOPED_TRACE(n);
            FolderClaim later = claim_data_folder(folder());
            EXPECT_EQ(later.outcome, Outcome::raised_other) << later.reason;
            EXPECT_EQ(later.requests(), -1);
            EXPECT_EQ(holder.raised(), n);
        }
    }
    // A holder that takes no request leaves the later copy unanswered, not waiting forever.
    FolderClaim unanswered = claim_data_folder(folder(), 200);
    EXPECT_EQ(unanswered.outcome, Outcome::other_unreached);
    EXPECT_EQ(unanswered.reason, "it did not answer");

    // Replacing the claim releases the first one, which should remove its socket file and free the
    // folder.
    first = FolderClaim();
    EXPECT_FALSE(fs::exists(socket_file()));
    EXPECT_EQ(claim_data_folder(folder()).outcome, Outcome::first);
}

TEST_F(SingleInstance, ACrashedHoldersLockAndSocketBlockNobody) {
    // The child holds the folder and then dies by SIGKILL, so no cleanup runs and both the lock
    // and the socket file stay behind.
    std::string ended = zt::testing::run_in_child([&] {
        FolderClaim claim = claim_data_folder(folder());
        if (claim.outcome != Outcome::first || claim.requests() < 0) return std::string("no claim");
        raise(SIGKILL);
        return std::string("not killed");
    });
    ASSERT_EQ(ended, "child ended by signal 9");
    ASSERT_TRUE(fs::exists(socket_file()));

    // A new claim still succeeds and listens over the stale socket.
    FolderClaim next = claim_data_folder(folder());
    ASSERT_EQ(next.outcome, Outcome::first) << next.reason;
    ASSERT_GE(next.requests(), 0);
    Holder holder(next.requests());
    EXPECT_EQ(claim_data_folder(folder()).outcome, Outcome::raised_other);
}

TEST_F(SingleInstance, AFolderWhosePathIsLongerThanASocketAddressStillTakesRequests) {
    // The path is longer than sun_path, yet the socket still ends up inside the deep folder and
    // takes requests.
    const fs::path deep = root / std::string(120, 'd') / "com.zentally.app";
    ASSERT_GT(deep.string().size(), sizeof(sockaddr_un::sun_path));
    FolderClaim first = claim_data_folder(deep);
    ASSERT_EQ(first.outcome, Outcome::first) << first.reason;
    ASSERT_GE(first.requests(), 0);
    Holder holder(first.requests());
    EXPECT_EQ(claim_data_folder(deep).outcome, Outcome::raised_other);
    EXPECT_TRUE(fs::exists(deep / window_socket_name));
}

TEST_F(SingleInstance, AReadOnlyFolderIsStillHeldThoughItsWindowCannotBeRaised) {
    fs::create_directories(folder());
    chmod(folder().c_str(), 0555);
    std::string answers = zt::testing::run_in_child([&] {
        zt::testing::meet_file_modes();
        FolderClaim first = claim_data_folder(folder());
        FolderClaim later = claim_data_folder(folder());
        return std::to_string(static_cast<int>(first.outcome)) + " " +
               std::to_string(first.requests()) + " " +
               std::to_string(static_cast<int>(later.outcome)) + " " + later.reason;
    });
    // The first claim holds the read-only folder but has no listener (-1), because no socket could
    // be made there, so the later claim finds none to reach.
    EXPECT_EQ(answers, "0 -1 2 its socket cannot be reached: No such file or directory");
}

TEST_F(SingleInstance, AFolderThatCannotBeMadeGuardsNothing) {
    // A plain file where the folder should be makes the claim unguarded, with no listener.
    std::ofstream(root / "com.zentally.app") << "x";
    FolderClaim claim = claim_data_folder(folder());
    EXPECT_EQ(claim.outcome, Outcome::unguarded);
    EXPECT_EQ(claim.reason, "cannot open " + folder().string() + ": Not a directory");
    EXPECT_EQ(claim.requests(), -1);
}

// Scripts and the page's integration tests run the headless host beside a window on one folder;
// SQLite's own locking keeps them apart, so the host takes no claim.
TEST_F(SingleInstance, TheHeadlessHostIsNotHeldOffByAWindowOnItsFolder) {
    FolderClaim window = claim_data_folder(folder());
    ASSERT_EQ(window.outcome, Outcome::first);
    // The headless host, started on the same root, still loads a database and exits cleanly while
    // the window's claim is held.
    zt::testing::Child headless(root.string());
    ASSERT_TRUE(
        headless.send(R"({"id":1,"cmd":"plugin:sql|load","args":{"db":"sqlite:sku_costs.db"}})"));
    std::string answer;
    ASSERT_TRUE(headless.read_line_within(answer, zt::testing::answer_budget_ms));
    EXPECT_EQ(answer, R"({"id":1,"ok":true,"value":"sqlite:sku_costs.db"})");
    headless.close_input();
    EXPECT_EQ(headless.wait(), 0);
}

TEST_F(SingleInstance, OnlyTheRaiseRequestIsTaken) {
    struct Case {
        std::string sent;
        bool closed;  // the sender closed its end after sending
        RaiseRequest expected;
    };
    // Only a complete "raise\n" is taken. A partial line on an open connection is incomplete, and
    // the same bytes after the sender closes are refused. Any other line, extra words or nothing
    // at all are refused.
    const Case cases[] = {
        {"raise\n", false, RaiseRequest::raise},   {"rai", false, RaiseRequest::incomplete},
        {"rai", true, RaiseRequest::refused},      {"raise", true, RaiseRequest::refused},
        {"close\n", false, RaiseRequest::refused}, {"raise now\n", false, RaiseRequest::refused},
        {"", true, RaiseRequest::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        int pair[2];
        // Non-blocking, so read_request returns incomplete instead of blocking while the open
        // "rai" case waits for more.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
        ASSERT_EQ(write(pair[0], c.sent.data(), c.sent.size()),
                  static_cast<ssize_t>(c.sent.size()));
        // Closing before the read lets read_request see end of input.
        if (c.closed) close(pair[0]);
        std::string received;
        EXPECT_EQ(read_request(pair[1], received), c.expected);
        if (!c.closed) close(pair[0]);
        close(pair[1]);
    }
}

}  // namespace
}  // namespace zt::platform
