#pragma once
// Column positions of a report's header, resolved once per file so that each row reads its
// fields by position.

#include <cstddef>
#include <string_view>

#include "common/csv.hpp"
#include "common/header.hpp"
#include "common/text.hpp"

namespace zt {

class FieldAt {
public:
    FieldAt() = default;
    FieldAt(const HeaderIndex& index, std::string_view name) {
        auto found = index.find(name);
        if (found != index.end()) position_ = found->second;
    }

    bool present() const { return position_ != kAbsent; }

    // The field trimmed; empty when the column or the field is absent.
    std::string_view operator()(const CsvRecord& record) const {
        if (position_ >= record.size()) return {};
        return trim(record[position_]);
    }

private:
    static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
    std::size_t position_ = kAbsent;
};

}  // namespace zt
