/*
 * Prefixes the UTF-8 byte-order mark to the text and replaces the file with the result in one
 * call, adding the path to any failure text.
 */
#include "lib/write_text_file.hpp"

#include <string>

#include "common/report_file.hpp"

namespace zt {

Result<void> write_text_file(const std::string& path, std::string_view contents) {
    std::string buffer;
    // The three extra bytes are for the mark, so both appends fit in one allocation.
    buffer.reserve(contents.size() + 3);
    buffer.append("\xEF\xBB\xBF");
    buffer.append(contents);
    auto written = replace_whole_file(path, buffer);
    if (!written.ok()) return fail("Could not write " + path + ": " + written.error());
    return {};
}

}  // namespace zt
