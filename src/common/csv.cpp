#include "common/csv.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/csv_blocks.hpp"
#include "common/report_file.hpp"
#include "common/text.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define ZT_CSV_HAS_WIDE 1
#endif

#if defined(_WIN32)
#include <filesystem>
#endif

namespace zt {

#if defined(ZT_CSV_HAS_WIDE)
bool detail::csv_wide_blocks = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
}();
#else
bool detail::csv_wide_blocks = false;
#endif
bool detail::csv_byte_wise_only = false;

namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};

// After the header, the most CR and LF bytes a quoted field may hold.
constexpr std::size_t kMostLineBreakBytesQuoted = 128;

// Bits [from, to) of a 64-bit mask, 0 <= from <= to <= 64.
constexpr std::uint64_t bit_range(unsigned from, unsigned to) {
    const std::uint64_t below_to = to >= 64 ? kAll : (std::uint64_t{1} << to) - 1;
    const std::uint64_t below_from = from >= 64 ? kAll : (std::uint64_t{1} << from) - 1;
    return below_to & ~below_from;
}

// Bit i set when an odd number of bits at or below i are set: inside-quote positions.
constexpr std::uint64_t prefix_xor(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// Where the quotes, delimiters, line breaks and non-ASCII bytes stand in 64 bytes of input;
// bit i is byte i. Bytes past the end of the input match nothing.
struct BlockMasks {
    std::uint64_t quote = 0;
    std::uint64_t delimiter = 0;
    std::uint64_t line_break = 0;
    std::uint64_t non_ascii = 0;
};

// A quoted field whose value differs from its bytes between the quotes; built once the record
// is complete.
struct Fixup {
    std::size_t field;
    std::string_view raw;
};

// One parsed record, before it is checked and handed out.
struct Parsed {
    const char* raw_end = nullptr;  // end of the record's bytes
    const char* next = nullptr;     // where the following record may start
    char terminator = 0;            // the line break that ended it, 0 at the end of input
    bool line_breaks_inside = false;
    bool non_ascii = false;
    // The opening quote of a field still open where the bytes held end (at the end of input:
    // one that never closes).
    const char* open_quote = nullptr;
    bool too_many_fields = false;
    // A field opened a quote that made no quoted field, and was read as text (or as wrapped).
    bool quotes_as_text = false;
    bool wrapped = false;
    // Read as text and as wrapped, the record is longer than the header or shorter.
    bool unclear = false;
};

// Room for the fields of one record as the block parser finds them.
struct BlockWork {
    std::string_view* fields;
    Fixup* fixups;
    std::size_t capacity;  // of both arrays
    std::size_t count = 0;
    std::size_t fixup_count = 0;
};

enum class BlockStatus { complete, byte_wise, more_room };

namespace portable {
#include "common/csv_blocks.inc"
}  // namespace portable

#if defined(ZT_CSV_HAS_WIDE)
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2")
namespace wide {
#define ZT_CSV_WIDE 1
#include "common/csv_blocks.inc"
#undef ZT_CSV_WIDE
}  // namespace wide
#pragma GCC pop_options
#endif

// The first byte at or after p that is the delimiter or a line break (with `quotes`, also a
// quote); end when there is none.
const char* find_stop(const char* p, const char* end, char delimiter, bool quotes) {
    const portable::Needles needles(delimiter);
    while (p < end) {
        const BlockMasks m = portable::block_masks(p, end, needles);
        const std::uint64_t stops = (quotes ? m.quote : 0) | m.delimiter | m.line_break;
        if (stops != 0) return p + __builtin_ctzll(stops);
        p += 64;
    }
    return end;
}

// A quoted field as written (from its opening quote on) made into its value: the text up to the
// closing quote with each doubled quote made one, then whatever follows, as written.
void append_unquoted(std::string& out, std::string_view raw) {
    std::size_t i = 1;
    for (;;) {
        const std::size_t quote = raw.find('"', i);
        if (quote == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, quote - i));
        if (quote + 1 < raw.size() && raw[quote + 1] == '"') {
            out.push_back('"');
            i = quote + 2;
            continue;
        }
        out.append(raw.substr(quote + 1));
        return;
    }
}

// Line breaks in the bytes (CR LF counting once).
std::uint64_t count_line_breaks(std::string_view bytes) {
    std::uint64_t lines = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))) ++lines;
    }
    return lines;
}

}  // namespace

struct CsvReader::State {
    std::FILE* file = nullptr;  // null over memory
    bool owns_file = false;
    char delimiter = ',';
    std::size_t chunk_size = 1;
    bool join_lines = false;
    std::string_view name = "file";
    std::size_t max_record_bytes = kCsvMaxRecordBytes;
    std::size_t max_fields = kCsvMaxFields;
    char held =
        0;  // with `join_lines`: a last CR or LF read, kept back until the next byte is known

    std::unique_ptr<char[]> storage;
    std::size_t capacity = 0;
    const char* buffer = nullptr;  // first byte held: input offset `base`
    const char* pos = nullptr;     // where the next record starts
    const char* end = nullptr;     // end of the bytes held
    std::uint64_t base = 0;
    bool eof = false;  // nothing more to read after `end`
    bool finished = false;
    bool damaged = false;
    bool started = false;

    std::uint64_t line = 1;
    std::uint64_t records = 0;
    // The fields of the first record, the header row; 0 until it is read.
    std::size_t header_fields = 0;
    bool pending_cr = false;  // the last byte consumed was a CR, so an LF next ends no line

    std::vector<Fixup> fixups;
    std::string scratch;

    ~State() {
        if (owns_file && file != nullptr) std::fclose(file);
    }

    void take_options(const CsvOptions& options) {
        delimiter = options.delimiter;
        name = options.name;
        line = options.first_line;
        max_record_bytes = std::max<std::size_t>(options.max_record_bytes, 1);
        max_fields = std::max<std::size_t>(options.max_fields, 1);
    }

    // Keeps the bytes from `pos` on, moves them to the front (or into a larger buffer when they
    // fill it) and reads after them until the buffer is full or the file ends.
    Result<void> refill() {
        const std::size_t kept = static_cast<std::size_t>(end - pos);
        if (kept + (held != 0 ? 1 : 0) >= capacity) {
            // No more than a record of the limit and the byte after it: a record still not
            // ended then is refused rather than held.
            const std::size_t grown = std::max(
                std::min(std::max<std::size_t>(capacity * 2, chunk_size), max_record_bytes + 2),
                kept + 2);
            auto bigger = std::make_unique<char[]>(grown);
            if (kept > 0) std::memcpy(bigger.get(), pos, kept);
            storage = std::move(bigger);
            capacity = grown;
        } else if (kept > 0 && pos != storage.get()) {
            std::memmove(storage.get(), pos, kept);
        }
        base += static_cast<std::uint64_t>(pos - buffer);
        buffer = storage.get();
        pos = buffer;
        char* write = storage.get() + kept;
        char* const limit = storage.get() + capacity;
        char* const fresh = write;
        if (held != 0) {
            *write++ = held;
            held = 0;
        }
        while (write < limit) {
            const std::size_t want = std::min<std::size_t>(chunk_size, limit - write);
            errno = 0;
            const std::size_t got = std::fread(write, 1, want, file);
            write += got;
            if (got < want) {
                if (std::ferror(file)) {
                    const int error = errno != 0 ? errno : EIO;
                    end = write;
                    return fail(system_error_text(error));
                }
                eof = true;
                break;
            }
        }
        if (join_lines) write = join_line_ends(fresh, write);
        end = write;
        return {};
    }

    // Drops each CR before an LF in [from, to) and answers the new end. A CR or LF at the end is
    // kept back while more may follow (it may be the CR of a CR LF, or the file's last LF), and
    // the file's last LF is dropped.
    char* join_line_ends(char* from, char* to) {
        char* out = from;
        const char* in = from;
        for (;;) {
            const auto* cr =
                static_cast<const char*>(std::memchr(in, '\r', static_cast<std::size_t>(to - in)));
            const char* upto = cr == nullptr ? to : cr;
            if (out != in) std::memmove(out, in, static_cast<std::size_t>(upto - in));
            out += upto - in;
            if (cr == nullptr) break;
            // The CR goes unless an LF follows it.
            if (cr + 1 == to || cr[1] != '\n') *out++ = '\r';
            in = cr + 1;
        }
        if (out > from && (out[-1] == '\r' || out[-1] == '\n')) {
            if (!eof) {
                held = out[-1];
                --out;
            } else if (out[-1] == '\n') {
                --out;
            }
        }
        return out;
    }

    // Room for the block parser, grown when a record has more fields than it holds.
    std::vector<std::string_view> block_fields = std::vector<std::string_view>(256);
    std::vector<Fixup> block_fixups = std::vector<Fixup>(256);

    void add_field(CsvRecord& record, const char* from, const char* to, bool plain_quotes) {
        const auto size = static_cast<std::size_t>(to - from);
        if (size == 0 || *from != '"') {
            record.fields.emplace_back(from, size);
        } else if (plain_quotes && size >= 2 && to[-1] == '"') {
            record.fields.emplace_back(from + 1, size - 2);
        } else {
            fixups.push_back({record.fields.size(), std::string_view(from, size)});
            record.fields.emplace_back();
        }
    }

    // The record at `pos` by blocks of 64 bytes, false when it needs the byte-wise parser.
    bool parse_blocks(CsvRecord& record, Parsed& out) {
        if (detail::csv_byte_wise_only) [[unlikely]]
            return false;
        for (;;) {
            BlockWork w{block_fields.data(), block_fixups.data(), block_fields.size()};
#if defined(ZT_CSV_HAS_WIDE)
            const BlockStatus status =
                detail::csv_wide_blocks ? wide::parse_blocks(pos, end, eof, delimiter, w, out)
                                        : portable::parse_blocks(pos, end, eof, delimiter, w, out);
#else
            const BlockStatus status = portable::parse_blocks(pos, end, eof, delimiter, w, out);
#endif
            if (status == BlockStatus::byte_wise) return false;
            if (status == BlockStatus::more_room) {
                // The parser asks for room 65 fields ahead: with room for 65 more than the
                // limit, a record that still needs more has passed it.
                const std::size_t most = max_fields + 65;
                if (block_fields.size() >= most) {
                    out.too_many_fields = true;
                    return true;
                }
                const std::size_t grown = std::min(block_fields.size() * 2, most);
                block_fields.resize(grown);
                block_fixups.resize(grown);
                continue;
            }
            // A record that runs to the end of the input may end inside a quote; the byte-wise
            // parser tells where it opened. Once per input at most. After the header, a quoted
            // line break must also be checked against the header's length.
            if (out.terminator == 0 || (out.line_breaks_inside && header_fields != 0)) [[unlikely]]
                return false;
            if (w.count > max_fields) [[unlikely]] {
                out.too_many_fields = true;
                return true;
            }
            record.fields.assign(w.fields, w.fields + w.count);
            fixups.assign(w.fixups, w.fixups + w.fixup_count);
            return true;
        }
    }

    enum class Bytewise { complete, need_more };

    // How the byte-wise parser reads the record.
    struct Reading {
        // A quoted field may run past a line end.
        bool across_lines = true;
        // A field whose quote opens no quoted field runs, within its line, to the first quote
        // that stands before the delimiter or the line end, and is the text between as written;
        // without such a quote, and otherwise, it is its bytes up to the delimiter or line end.
        bool wrapped = false;
    };

    // The first quote after `from` on its line that stands right before the delimiter, a line
    // break or the end of the input; null when there is none.
    Bytewise find_wrapping_quote(const char* from, const char*& found) const {
        found = nullptr;
        const char* w = from + 1;
        for (;;) {
            w = find_stop(w, end, delimiter, true);
            if (w == end) {
                if (!eof) return Bytewise::need_more;
                return Bytewise::complete;
            }
            if (*w == '\r' || *w == '\n') return Bytewise::complete;
            if (*w == '"') {
                if (w + 1 == end && !eof) return Bytewise::need_more;
                if (w + 1 == end || w[1] == delimiter || w[1] == '\r' || w[1] == '\n') {
                    found = w;
                    return Bytewise::complete;
                }
            }
            ++w;
        }
    }

    // The record at `pos` by the rules themselves, byte by byte between stops.
    Bytewise parse_bytewise(CsvRecord& record, Parsed& out, Reading reading) {
        record.fields.clear();
        fixups.clear();
        const char* p = pos;
        const char d = delimiter;
        // A quoted field past a line end that holds as many delimiters as a row of the header
        // has taken in a row of its own.
        const std::size_t row_delimiters =
            header_fields >= 2 ? header_fields - 1 : static_cast<std::size_t>(-1);
        // Nor is a field of more lines than this one: without the bound, lines that open a
        // quote each and hold no delimiter would each be read on to the end of the input.
        const std::size_t most_break_bytes =
            header_fields != 0 ? kMostLineBreakBytesQuoted : static_cast<std::size_t>(-1);
        for (;;) {
            if (p == end) {
                if (!eof) return Bytewise::need_more;
                record.fields.emplace_back();  // after a delimiter at the very end
                break;
            }
            const char* field_start = p;
            if (*p == '"') {
                const char* q = p + 1;
                bool closed = false;
                bool doubled = false;
                bool crossed = false;
                std::size_t delimiters = 0;
                std::size_t break_bytes = 0;
                bool delimiter_on_line = false;  // one before any line break
                for (;;) {
                    q = find_stop(q, end, d, true);
                    // Still open past the limit: refused, as a file read in chunks must be.
                    if (static_cast<std::size_t>(q - pos) > max_record_bytes) [[unlikely]] {
                        out.open_quote = field_start;
                        out.raw_end = q;
                        return Bytewise::complete;
                    }
                    if (q == end) {
                        if (!eof) {
                            out.open_quote = field_start;
                            return Bytewise::need_more;
                        }
                        break;  // never closed
                    }
                    if (*q == '"') {
                        if (q + 1 == end && !eof) {
                            out.open_quote = field_start;
                            return Bytewise::need_more;
                        }
                        if (q + 1 < end && q[1] == '"') {
                            doubled = true;
                            q += 2;
                            continue;
                        }
                        closed = q + 1 == end || q[1] == d || q[1] == '\r' || q[1] == '\n';
                        break;
                    }
                    if (*q == d) {
                        ++delimiters;
                        delimiter_on_line = delimiter_on_line || !crossed;
                    } else {
                        if (!reading.across_lines || ++break_bytes > most_break_bytes) break;
                        crossed = true;
                    }
                    if (crossed && delimiters >= row_delimiters) break;
                    ++q;
                }
                if (closed) {
                    p = q + 1;
                    out.line_breaks_inside = out.line_breaks_inside || crossed;
                    add_field(record, field_start, p, !doubled);
                } else {
                    // Not a quoted field: its quotes are text. Only where the quoted reading
                    // held a delimiter could the field have been meant wrapped.
                    out.quotes_as_text = true;
                    const char* wrapping = nullptr;
                    if (reading.wrapped && delimiter_on_line &&
                        find_wrapping_quote(field_start, wrapping) == Bytewise::need_more) {
                        return Bytewise::need_more;
                    }
                    if (wrapping != nullptr) {
                        out.wrapped = true;
                        record.fields.emplace_back(
                            field_start + 1, static_cast<std::size_t>(wrapping - field_start - 1));
                        p = wrapping + 1;
                    } else {
                        const char* t = find_stop(field_start, end, d, false);
                        if (t == end && !eof) return Bytewise::need_more;
                        record.fields.emplace_back(field_start,
                                                   static_cast<std::size_t>(t - field_start));
                        p = t;
                    }
                }
            } else {
                const char* t = find_stop(p, end, d, false);
                if (t == end && !eof) return Bytewise::need_more;
                p = t;
                record.fields.emplace_back(field_start, static_cast<std::size_t>(p - field_start));
            }
            if (record.fields.size() > max_fields) {
                out.too_many_fields = true;
                return Bytewise::complete;
            }
            if (p == end) break;
            if (*p == d) {
                ++p;
                continue;
            }
            out.raw_end = p;
            out.terminator = *p;
            out.next = p + 1;
            out.non_ascii = true;  // not tracked here; the check below decides
            return Bytewise::complete;
        }
        out.raw_end = end;
        out.terminator = 0;
        out.next = end;
        out.non_ascii = true;
        return Bytewise::complete;
    }

    // The record at `pos` byte by byte. After the header, a record that a quoted field running
    // past a line end makes longer than the header is read again with every quoted field kept
    // within its line; one whose quotes read as text make it longer than the header is read
    // again with such fields read as wrapped, kept when that gives the header's length, and
    // unclear when it changes the fields but not to that length.
    [[gnu::noinline]] Bytewise parse_record_bytewise(CsvRecord& record, Parsed& out) {
        Reading reading;
        out = Parsed{};
        if (parse_bytewise(record, out, reading) == Bytewise::need_more) return Bytewise::need_more;
        if (header_fields == 0 || out.too_many_fields || out.open_quote != nullptr) {
            return Bytewise::complete;
        }
        if (out.line_breaks_inside && record.fields.size() > header_fields) {
            reading.across_lines = false;
            out = Parsed{};
            if (parse_bytewise(record, out, reading) == Bytewise::need_more) {
                return Bytewise::need_more;
            }
        }
        if (out.quotes_as_text && !out.too_many_fields && record.fields.size() > header_fields) {
            Reading wrapped = reading;
            wrapped.wrapped = true;
            Parsed second;
            if (parse_bytewise(record, second, wrapped) == Bytewise::need_more) {
                return Bytewise::need_more;
            }
            // No field could be read as wrapped: the text reading is the only one.
            if (!second.wrapped || record.fields.size() == header_fields) {
                out = second;
                return Bytewise::complete;
            }
            // Two readings, neither of the header's length.
            out = Parsed{};
            const Bytewise again = parse_bytewise(record, out, reading);
            out.unclear = true;
            return again;
        }
        return Bytewise::complete;
    }

    void build_fixups(CsvRecord& record, std::size_t raw_size) {
        if (fixups.empty()) return;
        scratch.clear();
        // Unquoting only shrinks, so the record's raw size bounds everything appended and the
        // views below stay put.
        scratch.reserve(raw_size);
        for (const Fixup& f : fixups) {
            const std::size_t start = scratch.size();
            append_unquoted(scratch, f.raw);
            record.fields[f.field] =
                std::string_view(scratch.data() + start, scratch.size() - start);
        }
    }

    Result<bool> io_failure(Error error) {
        finished = true;
        return error;
    }

    // Ends the read at the record at `pos`, which is past a limit or holds a quote still open
    // at the end of the bytes held. A quote open there is what makes a report's record run on
    // so far, so it is named rather than the length.
    [[gnu::noinline, gnu::cold]] Result<bool> refuse(CsvRecord& record, const Parsed& parsed) {
        std::string text;
        if (parsed.too_many_fields) {
            text = csv_too_many_fields_text(name, line, max_fields);
        } else if (parsed.open_quote != nullptr) {
            text = csv_unclosed_quote_text(name, line_of(parsed.open_quote));
        } else {
            text = csv_record_too_long_text(name, line, max_record_bytes);
        }
        record.fields.clear();
        record.position = {line, base + static_cast<std::uint64_t>(pos - buffer), records};
        finished = true;
        damaged = true;
        return fail(std::move(text));
    }

    // The line of the quote at `quote`, in the record at `pos`.
    std::uint64_t line_of(const char* quote) const {
        return line +
               count_line_breaks(std::string_view(pos, static_cast<std::size_t>(quote - pos)));
    }

    Result<bool> next(CsvRecord& record) {
        if (finished) return false;
        if (!started) {
            while (file != nullptr && !eof && end - pos < 3) {
                if (auto r = refill(); !r.ok()) return io_failure(std::move(r).take_error());
            }
            if (end - pos >= 3 && std::memcmp(pos, "\xEF\xBB\xBF", 3) == 0) pos += 3;
            started = true;
        }
        for (;;) {
            // Lines without any byte are skipped.
            while (pos < end && (*pos == '\n' || *pos == '\r')) {
                if (*pos == '\r') {
                    ++line;
                    pending_cr = true;
                } else {
                    if (!pending_cr) ++line;
                    pending_cr = false;
                }
                ++pos;
            }
            if (pos == end) {
                if (eof || file == nullptr) {
                    finished = true;
                    return false;
                }
                if (auto r = refill(); !r.ok()) return io_failure(std::move(r).take_error());
                continue;
            }
            Parsed parsed;
            if (!parse_blocks(record, parsed)) {
                if (parse_record_bytewise(record, parsed) == Bytewise::need_more) {
                    // Past the limit and still not ended: refused before more is held.
                    if (static_cast<std::size_t>(end - pos) > max_record_bytes) [[unlikely]] {
                        return refuse(record, parsed);
                    }
                    if (auto r = refill(); !r.ok()) return io_failure(std::move(r).take_error());
                    continue;
                }
            }
            if (parsed.open_quote != nullptr || parsed.too_many_fields ||
                static_cast<std::size_t>(parsed.raw_end - pos) > max_record_bytes) [[unlikely]] {
                return refuse(record, parsed);
            }
            record.position = {line, base + static_cast<std::uint64_t>(pos - buffer), records};
            const std::string_view raw(pos, static_cast<std::size_t>(parsed.raw_end - pos));
            if (records == 0) header_fields = record.fields.size();
            ++records;
            if (parsed.line_breaks_inside) line += count_line_breaks(raw);
            if (parsed.terminator != 0) ++line;
            pending_cr = parsed.terminator == '\r';
            pos = parsed.next;
            if (parsed.non_ascii && !is_valid_utf8(raw)) {
                record.fields.clear();
                return fail(std::string(kCsvInvalidUtf8));
            }
            // Which field is which cannot be told.
            if (parsed.unclear) [[unlikely]] {
                record.fields.clear();
                return fail(csv_unclear_quotes_text(name, record.position.line));
            }
            build_fixups(record, raw.size());
            return true;
        }
    }
};

std::string csv_unclosed_quote_text(std::string_view name, std::uint64_t line) {
    return "The " + std::string(name) + " has a double quote on line " + std::to_string(line) +
           " that is never closed, so the rest of the file cannot be read. Export the report "
           "again.";
}

std::string csv_unclear_quotes_text(std::string_view name, std::uint64_t line) {
    return "Line " + std::to_string(line) + " of the " + std::string(name) +
           " has double quotes that leave its fields unclear: read as written, it has more "
           "fields than the header row. Export the report again.";
}

std::string csv_record_too_long_text(std::string_view name, std::uint64_t line,
                                     std::size_t max_bytes) {
    return "Line " + std::to_string(line) + " of the " + std::string(name) + " is longer than " +
           std::to_string(max_bytes >> 20) +
           " MB, which is too long to read. Export the report again.";
}

std::string csv_too_many_fields_text(std::string_view name, std::uint64_t line,
                                     std::size_t max_fields) {
    return "Line " + std::to_string(line) + " of the " + std::string(name) + " has more than " +
           std::to_string(max_fields) +
           " fields, which is too many to read. Export the report again.";
}

CsvReader::CsvReader(std::FILE* file, CsvOptions options) : state_(std::make_unique<State>()) {
    state_->take_options(options);
    state_->file = file;
    state_->chunk_size = std::max<std::size_t>(options.chunk_size, 1);
    state_->join_lines = options.join_lines;
}

CsvReader::CsvReader(std::string_view text, CsvOptions options)
    : state_(std::make_unique<State>()) {
    state_->take_options(options);
    state_->buffer = text.data();
    state_->pos = text.data();
    state_->end = text.data() + text.size();
    state_->eof = true;
}

CsvReader::CsvReader(CsvReader&&) noexcept = default;
CsvReader& CsvReader::operator=(CsvReader&&) noexcept = default;
CsvReader::~CsvReader() = default;

Result<bool> CsvReader::next(CsvRecord& record) {
    return state_->next(record);
}

bool CsvReader::damaged() const {
    return state_->damaged;
}

Result<CsvReader> open_csv_file(const std::string& path, CsvOptions options) {
    errno = 0;
#if defined(_WIN32)
    const std::filesystem::path native(std::u8string(path.begin(), path.end()));
    std::FILE* file = _wfopen(native.c_str(), L"rb");
    if (file == nullptr) return fail(system_error_text(errno != 0 ? errno : ENOENT));
    // The reader reads in chunks of its own; a second buffer would only copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
#else
    auto opened = open_report_stream(path);
    if (!opened.ok()) return std::move(opened).take_error();
    std::FILE* file = *opened;
#endif
    CsvReader reader(file, options);
    reader.state_->owns_file = true;
    return reader;
}

}  // namespace zt
