#pragma once
// Whether the payment rows run far enough past the last order, and start early enough, for every
// order's payout to fall inside them.

#include <cstdint>
#include <optional>

#include "common/date_time.hpp"
#include "common/report.hpp"

namespace zt {

// Payouts are expected within this many days of an order.
inline constexpr std::int64_t kRecommendedTrailingDays = 20;

// Day counts compare calendar dates only. `orders_before_payments_start` is the caller's count
// of orders dated before the payments' first date. Never fails: a suggested end beyond the
// calendar's range is left absent.
Coverage payments_coverage(const std::optional<DateTime>& orders_first,
                           const std::optional<DateTime>& orders_last,
                           const std::optional<DateTime>& payments_first,
                           const std::optional<DateTime>& payments_last,
                           std::uint64_t orders_before_payments_start);

}  // namespace zt
