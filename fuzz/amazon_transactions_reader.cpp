// libFuzzer harness: the transaction report's header search and reader over arbitrary bytes,
// with the scope taken from the first bytes (a month or none, an id set or none).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "parser/report_kind.hpp"
#include "parser/transactions_report.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    unsigned flags = 0;
    if (!bytes.empty()) {
        flags = static_cast<unsigned char>(bytes.front());
        bytes.remove_prefix(1);
    }
    (void)zt::detect_amazon_report_kind(bytes);
    auto located = zt::locate_transactions_header_in(bytes, (flags & 4) != 0);
    const std::string_view text = located.ok() ? located->text() : bytes;

    const zt::TextSet ids = {"403-1234567-1234567", "171-0000000-0000000"};
    zt::TransactionScope scope;
    if (flags & 1) scope.orders_month = "2026-08";
    if (flags & 2) scope.counted_order_ids = &ids;
    auto totals = zt::read_amazon_transactions_text(text, scope);
    if (totals.ok()) {
        for (const auto& [key, amount] : totals->account_charges) {
            (void)zt::account_charge_line(key, amount);
            (void)zt::charge_is_material(amount);
        }
    }
    return 0;
}
