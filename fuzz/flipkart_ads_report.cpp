// libFuzzer harness: the Flipkart ads report's spend total over arbitrary bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "flipkart/ads_report.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto total = zt::read_flipkart_ads_total(bytes);
    // Every spend counts by its absolute value, so no total is ever negative.
    if (total.ok() && *total < 0.0) std::abort();
    return 0;
}
