#pragma once
// Dated rows per calendar month, counted by number on the hot path and turned into "%Y-%m"
// keys once at the end.

#include <cstdint>
#include <map>
#include <string>

#include "common/date_time.hpp"

namespace zt {

// "%Y-%m" -> dated rows.
using MonthCounts = std::map<std::string, std::uint64_t>;

class MonthTally {
public:
    void add(const DateTime& at) {
        const std::int64_t key = static_cast<std::int64_t>(static_cast<int>(at.date.year())) * 16 +
                                 static_cast<unsigned>(at.date.month());
        ++counts_.try_emplace(key, Entry{at, 0}).first->second.count;
    }

    // Every count of `other` added to this one's.
    void add_all(const MonthTally& other) {
        for (const auto& [key, entry] : other.counts_) {
            auto [it, added] = counts_.try_emplace(key, entry);
            if (!added) it->second.count += entry.count;
        }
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
    // A report spans a few months, so the map stays tiny.
    std::map<std::int64_t, Entry> counts_;
};

}  // namespace zt
