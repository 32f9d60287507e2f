/*
 * Keeps a bounded queue of large answer texts under random tickets, guarded by one mutex, so that
 * put, take and clear may run on different threads.
 */
#include "platform/answer_store.hpp"

#include <cstdint>
#include <random>

namespace zt::platform {

std::string AnswerStore::put(std::string text) {
    static constexpr std::string_view digits = "0123456789abcdef";
    std::random_device random;
    std::string ticket;
    ticket.reserve(32);
    // Four 32-bit words of eight hex digits each, lowest nibble first, give the 32-digit ticket;
    // it is built before the lock is taken.
    for (int i = 0; i < 4; ++i) {
        std::uint32_t word = random();
        for (int j = 0; j < 8; ++j, word >>= 4) ticket.push_back(digits[word & 0xf]);
    }
    std::lock_guard lock(mutex_);
    items_.emplace_back(ticket, std::move(text));
    while (items_.size() > kept) items_.pop_front();
    return ticket;
}

// A linear search is enough because at most kept entries are ever held; a ticket answers its text
// once, since the entry is erased.
std::optional<std::string> AnswerStore::take(std::string_view ticket) {
    std::lock_guard lock(mutex_);
    for (auto item = items_.begin(); item != items_.end(); ++item) {
        if (item->first == ticket) {
            std::string text = std::move(item->second);
            items_.erase(item);
            return text;
        }
    }
    return std::nullopt;
}

void AnswerStore::clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
}

AnswerStore& kept_answers() {
    static AnswerStore store;
    return store;
}

}  // namespace zt::platform
