#include "parser/text_pool.hpp"

#include <algorithm>
#include <cstring>

namespace zt {

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
}

std::string_view TextPool::intern(std::string_view text) {
    if (text.empty()) return {};
    auto found = index_.find(text);
    if (found != index_.end()) return *found;
    std::string_view stored = store(text);
    index_.insert(stored);
    return stored;
}

std::string_view TextPool::store(std::string_view text) {
    if (text.size() > left_) {
        // A text longer than a chunk gets a chunk of its own, so the current chunk's
        // remaining room is not wasted.
        if (text.size() > kChunkSize / 4) {
            chunks_.push_back(std::make_unique<char[]>(text.size()));
            std::memcpy(chunks_.back().get(), text.data(), text.size());
            return {chunks_.back().get(), text.size()};
        }
        chunks_.push_back(std::make_unique<char[]>(kChunkSize));
        free_ = chunks_.back().get();
        left_ = kChunkSize;
    }
    char* at = free_;
    std::memcpy(at, text.data(), text.size());
    free_ += text.size();
    left_ -= text.size();
    return {at, text.size()};
}

}  // namespace zt
