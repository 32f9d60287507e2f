// libFuzzer harness: the Amazon orders report reader and the orders preview's recognition over
// arbitrary bytes, read as one buffer and streamed in small chunks; both must agree. The orders
// then go on to the report's answer, against a transaction report with no rows, so that every
// order's texts reach it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/fuzz_report.hpp"
#include "parser/amazon_report.hpp"
#include "parser/orders_report.hpp"
#include "parser/report_kind.hpp"

namespace {

std::string scratch_file() {
    static const std::string path = [] {
        char name[] = "/tmp/zt-fuzz-orders-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)zt::detect_amazon_report_kind(bytes);

    auto from_text = zt::read_amazon_orders_text(bytes);

    const std::string path = scratch_file();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    auto streamed = zt::read_amazon_orders(path, 3);

    if (from_text.ok() != streamed.ok()) std::abort();
    if (!from_text.ok()) {
        if (from_text.error() != streamed.error()) std::abort();
        return 0;
    }
    if (from_text->order_rows.size() != streamed->order_rows.size()) std::abort();
    if (from_text->first_status.size() != streamed->first_status.size()) std::abort();
    for (std::size_t i = 0; i < from_text->order_rows.size(); ++i) {
        const zt::OrderRow& a = from_text->order_rows[i];
        const zt::OrderRow& b = streamed->order_rows[i];
        if (a.order_id != b.order_id || a.sku != b.sku || a.status != b.status ||
            a.product_name != b.product_name || a.quantity != b.quantity) {
            std::abort();
        }
    }
    auto classes =
        zt::classify_order_statuses(from_text->first_status, from_text->counted_order_ids);
    if (classes.size() != from_text->first_status.size()) std::abort();
    zt::fuzz::answer_report(
        zt::assemble_amazon_report(std::move(from_text).value(), zt::TransactionTotals{}));
    return 0;
}
