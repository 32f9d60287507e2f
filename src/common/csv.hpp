#pragma once
// Comma- and tab-separated text, read record by record.
//
// Format: fields end at the delimiter, records at LF, CR or CR LF. A field whose first character is
// '"' is quoted when a lone '"' closes it right before the delimiter, a line break or the end of
// the input: it may hold delimiters, line breaks and '""' for one quote. Otherwise its quotes are
// text, as some exports write them ('"Trendy" Home 12" x 18" Pillow', a quote never closed): the
// field is its bytes as written up to the next delimiter or line break. A '"' anywhere else in a
// field is an ordinary character. The first record is the header row: after it, a quoted field
// running past a line end that would make its record longer than the header, or that holds as many
// delimiters as a row of the header or more than 128 CR and LF bytes, has taken in rows of their
// own, so its quotes are text too. Where quotes read as text make a record longer than the header,
// a field whose quoted reading held a delimiter runs instead to the first quote on its line that
// stands before the delimiter or the line end (the text between, as written), if that gives the
// header's length; where there is such a quote but the length is still not the header's, that
// record fails. A record too long to hold fails the read. A UTF-8 byte-order mark at the very start
// is skipped, lines without any byte are skipped, fields are not trimmed and records may have any
// number of fields.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace zt {

// The failure text of a record that is not well-formed UTF-8.
inline constexpr std::string_view kCsvInvalidUtf8 = "stream did not contain valid UTF-8";

// The most a reader holds of one record. Report lines are a few hundred bytes, so a record
// beyond this is a damaged file (one without line ends), refused before memory runs out.
inline constexpr std::size_t kCsvMaxRecordBytes = std::size_t{64} << 20;
inline constexpr std::size_t kCsvMaxFields = std::size_t{1} << 20;

// The failure texts naming the input (`name`, such as "orders report") and the line concerned.
std::string csv_unclosed_quote_text(std::string_view name, std::uint64_t line);
std::string csv_unclear_quotes_text(std::string_view name, std::uint64_t line);
std::string csv_record_too_long_text(std::string_view name, std::uint64_t line,
                                     std::size_t max_bytes = kCsvMaxRecordBytes);
std::string csv_too_many_fields_text(std::string_view name, std::uint64_t line,
                                     std::size_t max_fields = kCsvMaxFields);

// Where a record starts.
struct CsvPosition {
    std::uint64_t line = 0;    // 1-based line of the record's first byte
    std::uint64_t byte = 0;    // 0-based offset of that byte in the input, byte-order mark included
    std::uint64_t record = 0;  // 0-based count of records before it, failed ones included
};

// One record. The fields are views into the reader's buffer: they stay valid until the next
// call of `next` on the same reader (or until the reader goes away).
struct CsvRecord {
    std::vector<std::string_view> fields;
    CsvPosition position;

    std::size_t size() const { return fields.size(); }
    std::string_view operator[](std::size_t i) const { return fields[i]; }
};

struct CsvOptions {
    char delimiter = ',';
    // Bytes asked of the file per read. Any value from 1 up gives the same records. The default
    // keeps the buffer within a core's second-level cache while making few system calls.
    std::size_t chunk_size = 256 * 1024;
    // Over a file: drop every CR that stands right before an LF, and an LF that is the file's
    // last byte, before parsing; the records are those of the file's lines joined with LF.
    bool join_lines = false;
    // What the failure texts call the input: "The orders report has a double quote…".
    std::string_view name = "file";
    // The line number of the input's first line, for input that starts inside a file.
    std::uint64_t first_line = 1;
    // A record of more bytes (a whole number of MB) or more fields fails the read.
    std::size_t max_record_bytes = kCsvMaxRecordBytes;
    std::size_t max_fields = kCsvMaxFields;
};

class CsvReader;
Result<CsvReader> open_csv_file(const std::string& path, CsvOptions options);

class CsvReader {
public:
    // Streams from an open file, which the reader does not close; reading starts at the file's
    // current position.
    CsvReader(std::FILE* file, CsvOptions options = {});
    // Reads the bytes of `text`, which must outlive the reader.
    CsvReader(std::string_view text, CsvOptions options = {});

    CsvReader(CsvReader&&) noexcept;
    CsvReader& operator=(CsvReader&&) noexcept;
    ~CsvReader();

    // Reads the next record into `record`: true when a record was read, false at the end of the
    // input. Fails with kCsvInvalidUtf8 for a record that is not well-formed UTF-8, and with
    // `csv_unclear_quotes_text` for one whose quotes leave its fields unclear; that record
    // is consumed, `record.position` tells where it started and the next call goes on after
    // it, so a caller may skip it or stop. Fails with the operating system's text when the file
    // cannot be read; every later call then answers false. Fails with `csv_unclosed_quote_text`
    // when a quote is still open where a record passes the byte limit, and with the too-long
    // texts for a record beyond the options' limits; every later call then answers false too.
    Result<bool> next(CsvRecord& record);

    // True once the read has ended at damage to the input (a record too long, a quote open past
    // that length): unlike a record that is not UTF-8, it leaves the rest of the input unread.
    bool damaged() const;

private:
    friend Result<CsvReader> open_csv_file(const std::string& path, CsvOptions options);
    struct State;
    std::unique_ptr<State> state_;
};

// Opens the file at `path` (UTF-8) and streams from it; the reader closes the file. Fails with
// the operating system's text, such as "No such file or directory".
Result<CsvReader> open_csv_file(const std::string& path, CsvOptions options = {});

}  // namespace zt
