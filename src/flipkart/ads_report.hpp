#pragma once
// The Flipkart ads report: a comma-separated file whose "Ad spends" column sums to the month's
// ad spend.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace zt {

// The sum of the absolute amounts of the spend column ("ad spends", else "ad spend", each also as
// the start of a header). Fails with the CSV reader's text, or with "This does not look like a
// Flipkart ads report — it has no "Ad spends" column." when the header has neither.
Result<double> read_flipkart_ads_total(std::string_view bytes);

// The ad spend of a calculation: 0.0 without a path, else the total of the file at the path.
// Fails with "Could not read the ads report: {system text}" or "Failed to parse the ads report:
// {reader text}".
Result<double> flipkart_ad_spend(const std::optional<std::string>& path);

}  // namespace zt
