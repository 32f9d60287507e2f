/*
 * Implements the pool's interning. Each Kind has its own open-addressing index whose slots point
 * into chunked storage that never moves, while texts of at least kHugeText bytes skip the index
 * and go to a list searched linearly. intern probes from the hash's low bits and compares the
 * stored upper-half tag and size before the bytes, storing a copy only on a miss. rehash
 * recomputes text_hash for each slot, since slots keep only the tag.
 */
#include "parser/text_pool.hpp"

#include <cstdint>
#include <cstring>
#include <functional>

namespace zt {

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kInitialSlots = 64;
// Texts at least this long go to intern_huge, because a slot's size field is 32 bits.
constexpr std::size_t kHugeText = 0xffffffffU;

std::uint32_t hash_tag(std::size_t hash) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
}
}  // namespace

void TextPool::reserve(std::size_t texts, Kind kind) {
    Index& index = kind == Kind::key ? keys_ : labels_;
    // Picks the smallest power of two from 64 whose half holds `texts`: 100 gives 64, then 128,
    // then 256. An index is only ever grown.
    std::size_t wanted = kInitialSlots;
    while (wanted / 2 < texts) wanted *= 2;
    if (wanted > index.slots.size()) rehash(index, wanted);
}

std::string_view TextPool::intern(std::string_view text, std::size_t hash, Kind kind) {
    if (text.empty()) return {};
    if (text.size() >= kHugeText) return intern_huge(text);
    Index& index = kind == Kind::key ? keys_ : labels_;
    // Each kind's index is allocated on its first intern.
    if (index.slots.empty()) rehash(index, kInitialSlots);
    const std::uint32_t tag = hash_tag(hash);
    const auto size = static_cast<std::uint32_t>(text.size());
    const std::size_t mask = index.slots.size() - 1;
    // The loop always ends because the table is kept at most half full, leaving an empty slot.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = index.slots[i];
        if (slot.data == nullptr) {
            const std::string_view stored = store(text);
            slot = Slot{stored.data(), tag, size};
            // At most half full, so probes stay short.
            if (++index.count * 2 > index.slots.size()) rehash(index, index.slots.size() * 2);
            return stored;
        }
        // Tag and size are compared first, so the byte comparison runs mostly on real matches.
        if (slot.hash == tag && slot.size == size &&
            same_bytes(slot.data, text.data(), text.size())) {
            return {slot.data, slot.size};
        }
    }
}

std::string_view TextPool::intern_huge(std::string_view text) {
    // Huge texts are found by a linear scan with full comparison.
    for (std::string_view stored : huge_) {
        if (stored == text) return stored;
    }
    huge_.push_back(store(text));
    return huge_.back();
}

void TextPool::rehash(Index& index, std::size_t slot_count) {
    // The old slots are moved out so the new table can be built in place of them.
    std::vector<Slot> old = std::move(index.slots);
    index.slots.assign(slot_count, Slot{});
    const std::size_t mask = slot_count - 1;
    for (const Slot& slot : old) {
        if (slot.data == nullptr) continue;
        // The slot keeps only the hash's upper half; the lower half places it.
        std::size_t i = text_hash({slot.data, slot.size}) & mask;
        while (index.slots[i].data != nullptr) i = (i + 1) & mask;
        index.slots[i] = slot;
    }
}

std::string_view TextPool::store(std::string_view text) {
    if (text.size() > left_) {
        // A long text gets a chunk of its own, so the current chunk's room is not wasted.
        if (text.size() > kChunkSize / 4) {
            // The bytes are left uninitialised because memcpy fills them at once.
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
            std::memcpy(chunks_.back().get(), text.data(), text.size());
            return {chunks_.back().get(), text.size()};
        }
        // A fresh chunk becomes the current one, and the room left in the old one is abandoned.
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkSize));
        free_ = chunks_.back().get();
        left_ = kChunkSize;
    }
    // Texts are only appended and chunks are never freed while the pool lives, so every view
    // handed out stays valid.
    char* at = free_;
    std::memcpy(at, text.data(), text.size());
    free_ += text.size();
    left_ -= text.size();
    return {at, text.size()};
}

}  // namespace zt
