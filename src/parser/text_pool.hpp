#pragma once
// Interned texts for the Amazon readers' results. Order ids, SKUs, statuses and names repeat
// across thousands of rows; each distinct text is stored once and handed out as a view.

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zt {

// Owns the bytes behind every view it hands out. The bytes never move, so views stay valid for
// the pool's whole life, also when the pool (or a record holding it by pointer) is moved.
class TextPool {
public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // Answers a view of a stored copy of `text`; equal texts answer the same view. The empty
    // text answers an empty view that needs no storage.
    std::string_view intern(std::string_view text);

    // Number of distinct texts stored.
    std::size_t size() const { return index_.size(); }

private:
    std::string_view store(std::string_view text);

    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    std::size_t left_ = 0;
    std::unordered_set<std::string_view> index_;
};

// Sets and maps keyed by interned text (exact, byte for byte); iteration order carries no meaning.
using TextSet = std::unordered_set<std::string_view>;
template <class V>
using TextMap = std::unordered_map<std::string_view, V>;

}  // namespace zt
