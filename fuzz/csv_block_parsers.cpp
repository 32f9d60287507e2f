// libFuzzer harness: the CSV reader's block parsers against its byte-by-byte rules. The same
// input is read with every block parser the build has and with the byte-wise parser alone, over
// memory and streamed from a file in small chunks; any difference in a record's fields, its
// position, a failure's text or where the read ends aborts.
//
// The first byte picks the delimiter (comma or tab) and the chunk size of the streamed read; the
// rest is the text.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv.hpp"
#include "common/csv_blocks.hpp"

namespace {

struct Answer {
    std::vector<std::string> fields;
    std::string error;
    zt::CsvPosition position;
    bool damaged = false;

    bool operator==(const Answer& o) const {
        return fields == o.fields && error == o.error && position.line == o.position.line &&
               position.byte == o.position.byte && position.record == o.position.record &&
               damaged == o.damaged;
    }
};

std::vector<Answer> drain(zt::CsvReader& reader) {
    std::vector<Answer> out;
    zt::CsvRecord record;
    for (;;) {
        const zt::Result<bool> got = reader.next(record);
        if (got.ok() && !*got) break;
        Answer a;
        if (got.ok()) {
            a.fields.assign(record.fields.begin(), record.fields.end());
        } else {
            a.error = got.error();
        }
        a.position = record.position;
        a.damaged = reader.damaged();
        out.push_back(std::move(a));
        // A failed read ends the input; a record-level failure (not UTF-8) does not.
        if (!got.ok() && reader.damaged()) break;
    }
    return out;
}

std::string scratch_file() {
    static const std::string path = [] {
        char name[] = "/tmp/zt-fuzz-csv-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

std::vector<Answer> read_memory(std::string_view text, const zt::CsvOptions& options) {
    zt::CsvReader reader(text, options);
    return drain(reader);
}

std::vector<Answer> read_file(const std::string& path, const zt::CsvOptions& options) {
    auto reader = zt::open_csv_file(path, options);
    if (!reader.ok()) std::abort();
    return drain(*reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    zt::CsvOptions options;
    options.delimiter = (data[0] & 1) != 0 ? '\t' : ',';
    const std::size_t chunk = 1 + ((data[0] >> 1) % 70);

    const bool wide = zt::detail::csv_wide_blocks;
    zt::detail::csv_byte_wise_only = true;
    const std::vector<Answer> rules = read_memory(text, options);
    zt::detail::csv_byte_wise_only = false;

    const std::string path = scratch_file();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);

    for (const bool use_wide : {false, true}) {
        if (use_wide && !wide) continue;
        zt::detail::csv_wide_blocks = use_wide;
        if (read_memory(text, options) != rules) std::abort();
        zt::CsvOptions streamed = options;
        streamed.chunk_size = chunk;
        if (read_file(path, streamed) != rules) std::abort();
    }
    zt::detail::csv_wide_blocks = wide;
    return 0;
}
