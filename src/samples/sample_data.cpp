// The sample files' bytes, generated at build time from src/samples/data/ (cmake/samples.cmake).

#include <string_view>

#include "samples/sample_reports.hpp"

namespace zt {
namespace {

constexpr unsigned char orders_bytes[] = {
#include "samples/sample-orders.txt.inc"
};

constexpr unsigned char payments_bytes[] = {
#include "samples/sample-payments.csv.inc"
};

std::string_view view(const unsigned char* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace

std::string_view sample_orders_bytes() {
    return view(orders_bytes, sizeof orders_bytes);
}

std::string_view sample_payments_bytes() {
    return view(payments_bytes, sizeof payments_bytes);
}

}  // namespace zt
