#pragma once
// Interned texts for the Amazon readers' results. Order ids, SKUs, statuses and names repeat
// across thousands of rows; each distinct text is stored once and handed out as a view.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace zt {

// The hash every table here uses, so that one computed hash serves them all. Inline and by
// eight-byte words: the keys are short ids and names, hashed a few times a row, for which the
// library's out-of-line byte hash cost more than the look-ups it served. The length is mixed in
// first, so the overlapping loads of a tail tell texts of different lengths apart.
inline std::size_t text_hash(std::string_view text) {
    constexpr std::uint64_t kMul = 0x9e3779b97f4a7c15ULL;
    const auto mix = [](std::uint64_t h, std::uint64_t word) {
        h = (h ^ word) * kMul;
        return h ^ (h >> 29);
    };
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t h = 0x243f6a8885a308d3ULL ^ (static_cast<std::uint64_t>(n) * kMul);
    std::uint64_t word = 0;
    if (n >= 8) {
        for (; n > 8; p += 8, n -= 8) {
            std::memcpy(&word, p, 8);
            h = mix(h, word);
        }
        std::memcpy(&word, p + n - 8, 8);
        h = mix(h, word);
    } else if (n >= 4) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        h = mix(h, low | (static_cast<std::uint64_t>(high) << 32));
    } else if (n > 0) {
        const auto byte = [p](std::size_t i) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
        };
        h = mix(h, byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16));
    }
    // Murmur's finaliser: the tables take their slot from the low bits and their tag from the
    // high ones.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

// Whether the `n` bytes at `a` and `b` are equal; inline by words, for the short texts compared
// on every row, where a call of the library's memcmp cost more than the comparison.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    if (n >= 8) {
        for (; n > 8; a += 8, b += 8, n -= 8) {
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            if (x != y) return false;
        }
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        return x == y;
    }
    if (n >= 4) {
        std::uint32_t xl = 0, yl = 0, xh = 0, yh = 0;
        std::memcpy(&xl, a, 4);
        std::memcpy(&yl, b, 4);
        std::memcpy(&xh, a + n - 4, 4);
        std::memcpy(&yh, b + n - 4, 4);
        return xl == yl && xh == yh;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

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
    std::string_view intern(std::string_view text, Kind kind = Kind::label) {
        return intern(text, text_hash(text), kind);
    }
    // The same with `hash` = text_hash(text) already known.
    std::string_view intern(std::string_view text, std::size_t hash, Kind kind);

    // A view of a stored copy of `text`, entered in no index: for texts whose caller keeps an
    // index of its own (a reader's table of order ids), so that they are not looked up twice.
    std::string_view copy(std::string_view text) {
        return text.empty() ? std::string_view{} : store(text);
    }

    // Starts loading the slot `intern` will look at first, so that a caller with other work to
    // do before interning does not wait for memory twice.
    void prefetch(std::size_t hash, Kind kind) const {
        const Index& index = kind == Kind::key ? keys_ : labels_;
        if (!index.slots.empty()) __builtin_prefetch(&index.slots[hash & (index.slots.size() - 1)]);
    }

    // Number of distinct texts stored.
    std::size_t size() const { return keys_.count + labels_.count + huge_.size(); }

    // Room for about `texts` distinct texts of the kind without growing its index.
    void reserve(std::size_t texts, Kind kind = Kind::key);

private:
    // Open addressing with linear probing: no allocation per text. Sixteen bytes a slot, so that
    // a million order ids probe a table a third smaller; texts of 4 GiB or more are kept apart.
    struct Slot {
        const char* data = nullptr;
        std::uint32_t hash = 0;  // the upper half of the text's hash
        std::uint32_t size = 0;
    };
    struct Index {
        std::vector<Slot> slots;  // a power of two in size, at most half full
        std::size_t count = 0;
    };

    std::string_view store(std::string_view text);
    static void rehash(Index& index, std::size_t slot_count);

    std::string_view intern_huge(std::string_view text);

    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<std::string_view> huge_;  // texts too long for a slot's size
    char* free_ = nullptr;
    std::size_t left_ = 0;
    Index keys_;
    Index labels_;
};

namespace detail {

// Equal texts; views of one stored copy are known equal without reading their bytes.
inline bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           (a.data() == b.data() || same_bytes(a.data(), b.data(), a.size()));
}

// Entries kept densely in insertion order, found through an open-addressing table of 32-bit
// slots: in a table of 2^k slots, entry number + 1 in the low k bits (the table is at most half
// full, so it fits) and the top bits of the key's hash above them, which spare most key
// comparisons. A million ids cost two flat arrays, no allocation per entry. Entries are never
// removed. Growing moves entries, so a reference into the table lasts only until the next
// insertion.
template <class Entry, class KeyOf>
class FlatTextTable {
public:
    using value_type = Entry;
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    void reserve(std::size_t count) {
        entries_.reserve(count);
        if (slot_count_for(count) > slots_.size()) rehash(slot_count_for(count));
    }

    // Room for `count` entries in the entry list alone: address space only until entries are
    // written there, whereas growing the list copies it into as much fresh memory again. The
    // index still grows as entries come. Refused room leaves the list as it was.
    void reserve_entries(std::size_t count) {
        if (count <= entries_.capacity() || count > entries_.max_size()) return;
        try {
            entries_.reserve(count);
        } catch (const std::bad_alloc&) {
        }
    }

    iterator find(std::string_view key) { return find(key, hash_of(key)); }
    const_iterator find(std::string_view key) const { return find(key, hash_of(key)); }
    // The same with `hash` = text_hash(key) already known.
    iterator find(std::string_view key, std::size_t hash) {
        const std::size_t at = locate(key, hash);
        return at == kMissing ? entries_.end() : entries_.begin() + static_cast<std::ptrdiff_t>(at);
    }
    const_iterator find(std::string_view key, std::size_t hash) const {
        const std::size_t at = locate(key, hash);
        return at == kMissing ? entries_.end() : entries_.begin() + static_cast<std::ptrdiff_t>(at);
    }
    bool contains(std::string_view key) const { return locate(key, hash_of(key)) != kMissing; }

    // Starts loading the slot a look-up of a key with this hash reads first.
    void prefetch(std::size_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

    // Becomes the table of `other`'s keys, in its order, each entry made by `make(entry of
    // other)`, which must key it by the same text. The index is copied, not rebuilt: a table
    // over the same million keys costs no look-up.
    template <class OtherEntry, class OtherKeyOf, class Make>
    void assign_mapped(const FlatTextTable<OtherEntry, OtherKeyOf>& other, Make&& make) {
        entries_.clear();
        entries_.reserve(other.entries_.size());
        for (const OtherEntry& entry : other.entries_) entries_.push_back(make(entry));
        slots_ = other.slots_;
    }

protected:
    template <class, class>
    friend class FlatTextTable;

    static constexpr std::size_t kMissing = static_cast<std::size_t>(-1);

    static std::size_t hash_of(std::string_view key) { return text_hash(key); }

    // The entry of `key` (whose hash is `hash`), or a fresh one made by `make()` at the end;
    // whether it was made.
    template <class Make>
    std::pair<iterator, bool> find_or_add(std::string_view key, std::size_t hash, Make&& make) {
        if ((entries_.size() + 1) * 2 > slots_.size()) {
            rehash(slots_.empty() ? kInitialSlots : slots_.size() * 2);
        }
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag_mask = tag_mask_of(mask);
        const std::uint32_t tag = tag_of(hash) & tag_mask;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) {
                entries_.push_back(make());
                slots_[i] = tag | static_cast<std::uint32_t>(entries_.size());
                return {entries_.end() - 1, true};
            }
            if ((slot & tag_mask) == tag) {
                const std::size_t at = static_cast<std::size_t>(slot & ~tag_mask) - 1;
                if (same_text(KeyOf{}(entries_[at]), key)) {
                    return {entries_.begin() + static_cast<std::ptrdiff_t>(at), false};
                }
            }
        }
    }

private:
    static constexpr std::size_t kInitialSlots = 16;
    // 2^32 slots at most, so that an entry number fits a slot beside no tag at all.
    static constexpr std::uint64_t kMaxSlots = std::uint64_t{1} << 32;

    // The hash's upper half; the slot's position comes from its lower bits.
    static std::uint32_t tag_of(std::size_t hash) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
    }
    // The bits above a slot's entry number, for a table whose size less one is `mask`.
    static std::uint32_t tag_mask_of(std::size_t mask) { return ~static_cast<std::uint32_t>(mask); }
    static std::size_t slot_count_for(std::size_t count) {
        std::size_t slots = kInitialSlots;
        while (slots / 2 < count) slots *= 2;
        return slots;
    }

    std::size_t locate(std::string_view key, std::size_t hash) const {
        if (slots_.empty()) return kMissing;
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag_mask = tag_mask_of(mask);
        const std::uint32_t tag = tag_of(hash) & tag_mask;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) return kMissing;
            if ((slot & tag_mask) == tag) {
                const std::size_t at = static_cast<std::size_t>(slot & ~tag_mask) - 1;
                if (same_text(KeyOf{}(entries_[at]), key)) return at;
            }
        }
    }

    void rehash(std::size_t slot_count) {
        if (slot_count > kMaxSlots) throw std::length_error("text table too large");
        slots_.assign(slot_count, 0);
        const std::size_t mask = slot_count - 1;
        const std::uint32_t tag_mask = tag_mask_of(mask);
        for (std::size_t at = 0; at < entries_.size(); ++at) {
            const std::size_t hash = hash_of(KeyOf{}(entries_[at]));
            std::size_t i = hash & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = (tag_of(hash) & tag_mask) | static_cast<std::uint32_t>(at + 1);
        }
    }

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;  // a power of two in size, at most half full
};

struct SetKey {
    std::string_view operator()(std::string_view entry) const { return entry; }
};
struct MapKey {
    template <class Pair>
    std::string_view operator()(const Pair& entry) const {
        return entry.first;
    }
};

}  // namespace detail

// A set of texts (exact, byte for byte) that holds views, not copies: the texts must outlive it.
// Iteration order carries no meaning.
class TextSet : public detail::FlatTextTable<std::string_view, detail::SetKey> {
public:
    TextSet() = default;
    TextSet(std::initializer_list<std::string_view> texts) {
        for (std::string_view text : texts) insert(text);
    }
    std::pair<iterator, bool> insert(std::string_view text) { return insert(text, hash_of(text)); }
    // The same with `hash` = text_hash(text) already known.
    std::pair<iterator, bool> insert(std::string_view text, std::size_t hash) {
        return find_or_add(text, hash, [text] { return text; });
    }
};

// A map keyed by texts (exact, byte for byte), holding views of them; see TextSet.
template <class V>
class TextMap : public detail::FlatTextTable<std::pair<std::string_view, V>, detail::MapKey> {
    using Base = detail::FlatTextTable<std::pair<std::string_view, V>, detail::MapKey>;

public:
    using iterator = typename Base::iterator;

    TextMap() = default;
    TextMap(std::initializer_list<std::pair<std::string_view, V>> entries) {
        for (const auto& entry : entries) try_emplace(entry.first, entry.second);
    }

    template <class... Args>
    std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args) {
        return try_emplace_hashed(key, this->hash_of(key), std::forward<Args>(args)...);
    }
    // The same with `hash` = text_hash(key) already known.
    template <class... Args>
    std::pair<iterator, bool> try_emplace_hashed(std::string_view key, std::size_t hash,
                                                 Args&&... args) {
        return this->find_or_add(key, hash, [&] {
            return std::pair<std::string_view, V>(
                std::piecewise_construct, std::forward_as_tuple(key),
                std::forward_as_tuple(std::forward<Args>(args)...));
        });
    }
    template <class Value>
    std::pair<iterator, bool> emplace(std::string_view key, Value&& value) {
        return try_emplace(key, std::forward<Value>(value));
    }
    // try_emplace with a value-initialised value, whose new entry is keyed by `store(key)`, a
    // text equal to `key` (a pooled copy of a transient one, say).
    template <class Store>
    std::pair<iterator, bool> try_emplace_stored(std::string_view key, std::size_t hash,
                                                 Store&& store) {
        return this->find_or_add(key, hash,
                                 [&] { return std::pair<std::string_view, V>(store(key), V{}); });
    }
    V& operator[](std::string_view key) { return try_emplace(key).first->second; }
    V& at(std::string_view key) {
        auto it = this->find(key);
        if (it == this->end()) throw std::out_of_range("TextMap::at");
        return it->second;
    }
    const V& at(std::string_view key) const {
        auto it = this->find(key);
        if (it == this->end()) throw std::out_of_range("TextMap::at");
        return it->second;
    }
};

}  // namespace zt
