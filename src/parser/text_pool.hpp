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

    // Which index a text is kept in: the many distinct keys of a report (order ids) apart from
    // the few texts that repeat on every row (statuses, SKUs, names), whose index then stays
    // small enough to be found in cache.
    enum class Kind { key, label };

    // Answers a view of a stored copy of `text`; equal texts of one kind answer the same view.
    // The empty text answers an empty view that needs no storage.
    std::string_view intern(std::string_view text, Kind kind = Kind::label);

    // Number of distinct texts stored.
    std::size_t size() const { return keys_.count + labels_.count; }

    // Room for about `texts` distinct texts of the kind without growing its index.
    void reserve(std::size_t texts, Kind kind = Kind::key);

private:
    // Open addressing with linear probing: no allocation per text.
    struct Slot {
        const char* data = nullptr;
        std::size_t size = 0;
        std::size_t hash = 0;
    };
    struct Index {
        std::vector<Slot> slots;  // a power of two in size, at most half full
        std::size_t count = 0;
    };

    std::string_view store(std::string_view text);
    static void rehash(Index& index, std::size_t slot_count);

    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    std::size_t left_ = 0;
    Index keys_;
    Index labels_;
};

// Sets and maps keyed by interned text (exact, byte for byte); iteration order carries no meaning.
using TextSet = std::unordered_set<std::string_view>;
template <class V>
using TextMap = std::unordered_map<std::string_view, V>;

}  // namespace zt
