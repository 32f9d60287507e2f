#pragma once
// Report files as UTF-8 text. A spreadsheet program that saves a report as "Unicode text" writes
// UTF-16 after a byte-order mark; such a file reads as its UTF-8 text, so the readers meet the
// same bytes as in the file the marketplace wrote. Any other file reads as its bytes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace zt {

enum class TextEncoding : std::uint8_t { utf8, utf16le, utf16be };

// The encoding that a file's first bytes name: a UTF-16 byte-order mark (FF FE little endian,
// FE FF big endian), else UTF-8.
TextEncoding encoding_of(std::string_view first_bytes);

struct Utf16Source;

// A report file open for reading as UTF-8 text: a stdio stream without a buffer of its own,
// which the stream closes. Over UTF-16 the stream answers the text's UTF-8 bytes, the byte-order
// mark as the UTF-8 one; offsets (fseek) count those bytes. Move-only.
class ReportStream {
public:
    ReportStream(std::FILE* file, Utf16Source* source) : file_(file), source_(source) {}
    ReportStream(ReportStream&& other) noexcept : file_(other.file_), source_(other.source_) {
        other.file_ = nullptr;
        other.source_ = nullptr;
    }
    ReportStream& operator=(ReportStream&&) = delete;
    ~ReportStream();

    std::FILE* get() const { return file_; }
    TextEncoding encoding() const;
    // Once a read has failed: the 1-based line of the UTF-16 text where it stops being
    // well-formed (an unpaired surrogate, or an odd last byte), or 0 when the read failed for
    // another reason or the file is UTF-8.
    std::uint64_t damaged_line() const;

private:
    std::FILE* file_;
    Utf16Source* source_;  // owned by the stream, freed when it is closed
};

// Opens the file at `path` as open_report_stream does (the same failure texts) and reads its
// first bytes to tell the encoding.
Result<ReportStream> open_report_text(const std::string& path);

// The whole file as UTF-8 text. Open failures are open_report_text's text after `open_prefix`,
// read failures the system's text after `read_prefix`.
Result<std::string> read_report_text(const std::string& path, std::string_view open_prefix = {},
                                     std::string_view read_prefix = {});

}  // namespace zt
