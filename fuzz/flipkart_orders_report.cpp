// libFuzzer harness: an .xlsx read as the Flipkart orders workbook, through the orders sheet's
// reader and the report's lists to the answer, against a settlement that names none of its
// orders, so that every row's texts reach the answer.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "flipkart/breakdowns.hpp"
#include "flipkart/orders_sheet.hpp"
#include "fuzz/fuzz_report.hpp"
#include "fuzz/fuzz_workbook.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto reader = zt::open_xlsx(bytes, zt::fuzz::fuzz_limits());
    if (!reader.ok()) return 0;
    zt::MarketplaceReport report;
    {
        auto grid = zt::read_named_sheet(*reader.value(), "Orders", zt::fuzz::fuzz_limits());
        if (!grid.ok()) return 0;
        auto sheet = zt::read_flipkart_orders(*grid);
        if (!sheet.ok()) return 0;
        const zt::SettlementTotals totals;
        report.marketplace = "flipkart";
        report.sku_breakdown = zt::build_flipkart_sku_rows(sheet->orders, totals);
        report.leakage.unsettled_orders =
            zt::build_flipkart_unsettled_orders(sheet->orders, totals);
        report.multi_sku_orders = zt::build_flipkart_multi_sku_orders(sheet->orders, totals);
    }
    zt::fuzz::answer_report(std::move(report));
    return 0;
}
