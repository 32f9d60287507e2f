#pragma once
// Large answers kept after they went to the page, so that the page can send one back by its
// ticket (a report it saves) instead of writing the whole text out again and passing it through
// the bridge a second time.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zt::platform {

class AnswerStore {
public:
    // Answers shorter than this are not kept.
    static constexpr std::size_t min_bytes = std::size_t{1} << 20;
    // How many answers are kept at most; the oldest goes when one more comes.
    static constexpr std::size_t kept = 2;

    // Keeps `text` and answers its ticket: 32 random hex digits. Any thread.
    std::string put(std::string text);
    // The text of `ticket`, which the store then no longer keeps; nothing once it is gone.
    std::optional<std::string> take(std::string_view ticket);
    // Lets every kept answer go.
    void clear();

private:
    std::mutex mutex_;
    std::deque<std::pair<std::string, std::string>> items_;
};

// The window's store, shared by the bridge's answers and the messages that refer to them.
AnswerStore& kept_answers();

}  // namespace zt::platform
