#pragma once
// The columns of Amazon's two reports, in order and spelt as Amazon writes them. Header-only and
// free of the readers, so that the generators of test and benchmark files write the same.

#include <array>
#include <string_view>

namespace zt {

// The "All Orders" report; the spelling is already the normalised one.
inline constexpr std::array<std::string_view, 35> kOrdersReportColumns = {
    "amazon-order-id",
    "merchant-order-id",
    "purchase-date",
    "last-updated-date",
    "order-status",
    "fulfillment-channel",
    "sales-channel",
    "order-channel",
    "url",
    "ship-service-level",
    "product-name",
    "sku",
    "asin",
    "item-status",
    "quantity",
    "currency",
    "item-price",
    "item-tax",
    "shipping-price",
    "shipping-tax",
    "gift-wrap-price",
    "gift-wrap-tax",
    "item-promotion-discount",
    "ship-promotion-discount",
    "ship-city",
    "ship-state",
    "ship-postal-code",
    "ship-country",
    "promotion-ids",
    "is-business-order",
    "purchase-order-number",
    "price-designation",
    "is-iba",
    "order-item-id",
    "is-prime",
};

// The transaction report's header row.
inline constexpr std::array<std::string_view, 29> kTransactionsReportColumns = {
    "date/time",
    "settlement id",
    "type",
    "order id",
    "sku",
    "description",
    "quantity",
    "marketplace",
    "account type",
    "fulfillment",
    "order city",
    "order state",
    "order postal",
    "product sales",
    "shipping credits",
    "gift wrap credits",
    "promotional rebates",
    "total sales tax liable(GST before adjusting TCS)",
    "TCS-CGST",
    "TCS-SGST",
    "TCS-IGST",
    "TDS (Section 194-O)",
    "selling fees",
    "fba fees",
    "other transaction fees",
    "other",
    "total",
    "transaction status",
    "transaction release date",
};

}  // namespace zt
