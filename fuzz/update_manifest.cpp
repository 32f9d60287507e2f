// libFuzzer harness: the update manifest over arbitrary texts, under both address policies,
// with the signature it carries parsed and its signed version judged as the updater would.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/plugins/updater/manifest.hpp"
#include "platform/plugins/updater/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zt::platform::updater;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool loopback : {false, true}) {
        const AddressPolicy policy{loopback};
        auto manifest = parse_manifest(text, "linux-x86_64", policy);
        if (!manifest.ok()) continue;
        (void)refuse_address(manifest->url, policy);
        (void)parse_version(manifest->version);
        (void)compare_versions(manifest->parsed_version, Version{3, 11, 0, {}});
        if (auto sig = parse_signature(manifest->signature)) {
            (void)key_id_text(sig->key_id);
            for (const char* running : {"3.10.0", "3.11.0", "not a version"}) {
                (void)refuse_signed_version(sig->trusted_comment, *manifest, running);
            }
        }
    }
    return 0;
}
