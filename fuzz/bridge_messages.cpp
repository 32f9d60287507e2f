// libFuzzer harness: the window's bridge over arbitrary message texts, as the page posts them:
// the message parsed, routed and its arguments checked and answered.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_requests.hpp"
#include "platform/bridge.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zt;
    static fuzz::InlineHost host;
    static platform::Router* router = [] {
        auto* r = new platform::Router(fuzz::request_acl(), host, 1);
        r->set_program_handler(fuzz::checking_handler());
        return r;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)platform::is_app_uri(text);
    platform::Result<platform::Request> request = platform::parse_bridge_message(text);
    if (!request) return 0;
    router->invoke(std::move(*request), [](platform::Answer answer) { (void)answer; });
    return 0;
}
