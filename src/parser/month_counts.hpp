#pragma once
// Dated rows per calendar month, counted by number on the hot path and turned into "%Y-%m"
// keys once at the end.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/date_time.hpp"

namespace zt {

// "%Y-%m" -> dated rows.
using MonthCounts = std::map<std::string, std::uint64_t>;

class MonthTally {
public:
    void add(const DateTime& at) {
        const std::int64_t key = static_cast<std::int64_t>(static_cast<int>(at.date.year())) * 16 +
                                 static_cast<unsigned>(at.date.month());
        if (key == last_key_ && last_ != nullptr) {
            ++last_->second.count;
            return;
        }
        auto [it, inserted] = counts_.try_emplace(key, Entry{at, 0});
        ++it->second.count;
        last_key_ = key;
        last_ = &*it;
    }

    MonthCounts to_month_counts() const {
        MonthCounts out;
        for (const auto& [key, entry] : counts_)
            out.emplace(format_month(entry.sample), entry.count);
        return out;
    }

private:
    struct Entry {
        DateTime sample;
        std::uint64_t count;
    };
    std::map<std::int64_t, Entry> counts_;
    std::int64_t last_key_ = 0;
    std::pair<const std::int64_t, Entry>* last_ = nullptr;
};

}  // namespace zt
