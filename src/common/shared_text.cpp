/*
 * Builds and frees the storage of long SharedText values and lets SharedTextSource share one copy
 * of each long text found at the same address.
 */
#include "common/shared_text.hpp"

#include <cstddef>
#include <cstring>
#include <new>

namespace zt {

void SharedText::assign(std::string_view text) {
    if (text.size() < kShareFrom) {
        if (!text.empty()) std::memcpy(bytes_.small, text.data(), text.size());  // data may be null
        set_small(text.size());
        return;
    }
    // One allocation holds both the count and the bytes: a 30-byte text takes offsetof(Block,
    // bytes) + 30 bytes. The count starts at 1, for this object.
    void* memory = ::operator new(offsetof(Block, bytes) + text.size());
    Block* block = new (memory) Block{{1}, {}};
    std::memcpy(block->bytes, text.data(), text.size());
    bytes_.long_text.block = block;
    bytes_.long_text.size = text.size();
    bytes_.small[kSmallSize] = kLong;
}

void SharedText::release() {
    if (!is_long()) return;
    Block* block = bytes_.long_text.block;
    // The holder that brings the count from 1 to 0 destroys and frees the block.
    if (block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(block);
    }
}

SharedText SharedTextSource::get(std::string_view text) {
    if (text.size() < SharedText::kShareFrom) return SharedText(text);
    // The key is the text's address, so only texts at the same address share a copy.
    auto [it, added] = long_texts_.try_emplace(text.data());
    if (added) {
        it->second = SharedText(text);
    } else if (it->second.size() != text.size()) {
        return SharedText(text);  // a different text starting at the same byte
    }
    return it->second;
}

}  // namespace zt
