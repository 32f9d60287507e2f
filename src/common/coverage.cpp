/*
 * Fills a Coverage from the first and last order and payment dates. It records the days from the
 * last order to the last payment, and a leading gap when payments start after orders. It also
 * suggests payment start and end dates. The result is sufficient unless the trailing days are
 * known and below 20, or a leading gap exists and the caller counted orders before it.
 */
#include "common/coverage.hpp"

namespace zt {

Coverage payments_coverage(const std::optional<DateTime>& orders_first,
                           const std::optional<DateTime>& orders_last,
                           const std::optional<DateTime>& payments_first,
                           const std::optional<DateTime>& payments_last,
                           std::uint64_t orders_before_payments_start) {
    Coverage coverage;
    coverage.recommended_trailing_days = kRecommendedTrailingDays;
    coverage.orders_before_payments_start = orders_before_payments_start;
    if (orders_last && payments_last) {
        coverage.trailing_days = days_between(*orders_last, *payments_last);
    }
    if (orders_first && payments_first) {
        const std::int64_t gap = days_between(*orders_first, *payments_first);
        // A gap of zero or less, meaning payments start on or before the first order, leaves
        // leading_gap_days absent.
        if (gap > 0) coverage.leading_gap_days = gap;
    }
    // Absent trailing days count as enough. For example, last order on Mar 1 and last payment on
    // Mar 15 gives 14 days, which is not enough.
    const bool trailing_ok =
        !coverage.trailing_days || *coverage.trailing_days >= kRecommendedTrailingDays;
    const bool leading_ok = !coverage.leading_gap_days || orders_before_payments_start == 0;
    coverage.sufficient = trailing_ok && leading_ok;
    if (orders_last) {
        // 20 × 86,400 = 1,728,000 seconds after the last order; when add_seconds yields nothing,
        // no end is suggested.
        if (auto end = add_seconds(*orders_last, kRecommendedTrailingDays * 86'400)) {
            coverage.suggested_payments_end = format_date(*end);
        }
    }
    if (orders_first) coverage.suggested_payments_start = format_date(*orders_first);
    return coverage;
}

}  // namespace zt
