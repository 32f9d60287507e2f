// libFuzzer harness: zentally-headless's request lines over arbitrary input, served to the end:
// each line parsed, routed and its arguments checked and answered.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_requests.hpp"
#include "platform/headless/headless.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zt::platform;
    headless::HeadlessHost host;
    Router router(zt::fuzz::request_acl(), host, 1);
    router.set_program_handler(zt::fuzz::checking_handler());
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    (void)headless::serve(router, host, in, out);
    return 0;
}
