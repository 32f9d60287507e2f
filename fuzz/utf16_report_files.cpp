// libFuzzer harness: report files saved as UTF-16. The bytes after the first become a file with
// a UTF-16 byte-order mark (little or big endian, by the first byte), read as text in pieces of
// a size the first byte gives; the text must equal ICU's conversion of the whole, or the read
// must fail naming the damaged line. Both previews and the orders reader then read the file.

#include <unicode/ucnv.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/report_text.hpp"
#include "parser/orders_report.hpp"
#include "parser/preview.hpp"

namespace {

std::string converted_whole(std::string_view utf16, const char* encoding) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(utf16.size() * 2 + 16, '\0');
    const int32_t length =
        ucnv_convert("UTF-8", encoding, out.data(), static_cast<int32_t>(out.size()), utf16.data(),
                     static_cast<int32_t>(utf16.size()), &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned flags = data[0];
    const bool little = (flags & 1) != 0;
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);

    static const std::string path = "/tmp/zt_fuzz_utf16_" + std::to_string(::getpid());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);

    {
        auto stream = zt::open_report_text(path);
        if (!stream.ok()) std::abort();
        const std::size_t piece = 1 + (flags >> 1);
        std::vector<char> buffer(piece);
        std::string text;
        for (std::size_t got; (got = std::fread(buffer.data(), 1, piece, stream->get())) > 0;) {
            text.append(buffer.data(), got);
        }
        if (std::ferror(stream->get())) {
            if (stream->damaged_line() == 0) std::abort();
        } else if (text != converted_whole(bytes, little ? "UTF-16LE" : "UTF-16BE")) {
            std::abort();
        }
    }
    (void)zt::preview_orders_file(path, 1 + (flags >> 4));
    (void)zt::preview_transactions_file(path);
    (void)zt::read_amazon_orders(path);
    return 0;
}
