#include "common/csv.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/text.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(_WIN32)
#include <filesystem>
#endif

namespace zt {

namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};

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

// The bytes compared against, spread over a vector once per record.
struct Needles {
    char delimiter;
#if defined(__SSE2__)
    __m128i quote, delim, cr, lf;
    explicit Needles(char d)
        : delimiter(d),
          quote(_mm_set1_epi8('"')),
          delim(_mm_set1_epi8(d)),
          cr(_mm_set1_epi8('\r')),
          lf(_mm_set1_epi8('\n')) {}
#else
    explicit Needles(char d) : delimiter(d) {}
#endif
};

inline __attribute__((always_inline)) BlockMasks masks_of_64(const char* data,
                                                             const Needles& needles) {
    BlockMasks m;
#if defined(__SSE2__)
    const __m128i quote = needles.quote;
    const __m128i delim = needles.delim;
    const __m128i cr = needles.cr;
    const __m128i lf = needles.lf;
    const auto bits = [](__m128i v) {
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(v)));
    };
    __m128i any = _mm_setzero_si128();
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        const unsigned shift = 16 * k;
        m.quote |= bits(_mm_cmpeq_epi8(v, quote)) << shift;
        m.delimiter |= bits(_mm_cmpeq_epi8(v, delim)) << shift;
        m.line_break |= bits(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))) << shift;
        any = _mm_or_si128(any, v);
    }
    // Reports are mostly ASCII: place the high bytes only when there are any.
    if (_mm_movemask_epi8(any) != 0) [[unlikely]] {
        for (unsigned k = 0; k < 4; ++k) {
            m.non_ascii |= bits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k)))
                           << (16 * k);
        }
    }
#else
    const char delimiter = needles.delimiter;
    for (unsigned i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (data[i] == '"') m.quote |= bit;
        if (data[i] == delimiter) m.delimiter |= bit;
        if (data[i] == '\r' || data[i] == '\n') m.line_break |= bit;
        if (static_cast<unsigned char>(data[i]) >= 0x80) m.non_ascii |= bit;
    }
#endif
    return m;
}

// The last bytes of the input, copied so that nothing past the end is read.
__attribute__((noinline)) BlockMasks masks_of_tail(const char* at, std::size_t available,
                                                   const Needles& needles) {
    alignas(16) char padded[64] = {};
    std::memcpy(padded, at, available);
    BlockMasks m = masks_of_64(padded, needles);
    const std::uint64_t valid = bit_range(0, static_cast<unsigned>(available));
    m.quote &= valid;
    m.delimiter &= valid;
    m.line_break &= valid;
    m.non_ascii &= valid;
    return m;
}

inline __attribute__((always_inline)) BlockMasks block_masks(const char* at, const char* end,
                                                             const Needles& needles) {
    const auto available = static_cast<std::size_t>(end - at);
    if (available >= 64) [[likely]]
        return masks_of_64(at, needles);
    return masks_of_tail(at, available, needles);
}

// The first byte at or after p that is the delimiter or a line break (or, with `quotes`, a
// quote or a line break); end when there is none.
const char* find_stop(const char* p, const char* end, char delimiter, bool quotes) {
    const Needles needles(delimiter);
    while (p < end) {
        const BlockMasks m = block_masks(p, end, needles);
        const std::uint64_t stops = (quotes ? m.quote : m.delimiter) | m.line_break;
        if (stops != 0) return p + __builtin_ctzll(stops);
        p += 64;
    }
    return end;
}

std::string os_error_text(int error) {
    return std::system_category().message(error);
}

// A quoted field as written (from its opening quote on) made into its value: the text up to the
// closing quote with each doubled quote made one, then whatever follows, as written.
void append_unquoted(std::string& out, std::string_view raw) {
    std::size_t i = 1;
    while (i < raw.size()) {
        if (raw[i] == '"') {
            if (i + 1 < raw.size() && raw[i + 1] == '"') {
                out.push_back('"');
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        out.push_back(raw[i++]);
    }
    out.append(raw.substr(std::min(i, raw.size())));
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

    std::unique_ptr<char[]> storage;
    std::size_t capacity = 0;
    const char* buffer = nullptr;  // first byte held: input offset `base`
    const char* pos = nullptr;     // where the next record starts
    const char* end = nullptr;     // end of the bytes held
    std::uint64_t base = 0;
    bool eof = false;  // nothing more to read after `end`
    bool finished = false;
    bool started = false;

    std::uint64_t line = 1;
    std::uint64_t records = 0;
    bool pending_cr = false;  // the last byte consumed was a CR, so an LF next ends no line

    // Quoted fields that differ from their bytes between the quotes are built here once the
    // record is complete.
    struct Fixup {
        std::size_t field;
        std::string_view raw;
    };
    std::vector<Fixup> fixups;
    std::string scratch;

    // One parsed record, before it is checked and handed out.
    struct Parsed {
        const char* raw_end = nullptr;  // end of the record's bytes
        const char* next = nullptr;     // where the following record may start
        char terminator = 0;            // the line break that ended it, 0 at the end of input
        bool line_breaks_inside = false;
        bool non_ascii = false;
    };

    ~State() {
        if (owns_file && file != nullptr) std::fclose(file);
    }

    // Keeps the bytes from `pos` on, moves them to the front (or into a larger buffer when they
    // fill it) and reads after them until the buffer is full or the file ends.
    Result<void> refill() {
        const std::size_t kept = static_cast<std::size_t>(end - pos);
        if (kept == capacity) {
            const std::size_t grown = std::max<std::size_t>(capacity * 2, chunk_size);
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
        while (write < limit) {
            const std::size_t want = std::min<std::size_t>(chunk_size, limit - write);
            errno = 0;
            const std::size_t got = std::fread(write, 1, want, file);
            write += got;
            if (got < want) {
                if (std::ferror(file)) {
                    const int error = errno != 0 ? errno : EIO;
                    end = write;
                    return fail(os_error_text(error));
                }
                eof = true;
                break;
            }
        }
        end = write;
        return {};
    }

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

    // Fields of the record being parsed by blocks; copied into the record when it is complete.
    std::vector<std::string_view> work;

    // Adds the field [from, to) that holds no quote but possibly its first and last byte.
    inline __attribute__((always_inline)) std::size_t add_simple(std::size_t n, const char* from,
                                                                 const char* to) {
        const auto size = static_cast<std::size_t>(to - from);
        if (size >= 2) [[likely]] {
            const std::size_t quoted = (from[0] == '"') & (to[-1] == '"');
            work[n] = std::string_view(from + quoted, size - 2 * quoted);
        } else if (size == 1 && *from == '"') {
            work[n] = std::string_view();
        } else {
            work[n] = std::string_view(from, size);
        }
        return n + 1;
    }

    std::size_t add_any(std::size_t n, const char* from, const char* to, bool plain_quotes) {
        const auto size = static_cast<std::size_t>(to - from);
        if (size == 0 || *from != '"') {
            work[n] = std::string_view(from, size);
        } else if (plain_quotes && size >= 2 && to[-1] == '"') {
            work[n] = std::string_view(from + 1, size - 2);
        } else {
            fixups.push_back({n, std::string_view(from, size)});
            work[n] = std::string_view();
        }
        return n + 1;
    }

    // Parses the record at `pos` 64 bytes at a time. Quotes are taken as toggles, which gives
    // the same fields as the byte-wise rules as long as every quote that enters a quoted part
    // stands at the start of a field or right after another quote; otherwise, and when the
    // record does not end inside the bytes held, answers false for the byte-wise parser.
    bool parse_blocks(CsvRecord& record, Parsed& out) {
        fixups.clear();
        const char* const stop = end;
        const Needles needles(delimiter);
        const char* cur = pos;
        const char* field_start = pos;
        std::size_t n = 0;
        bool in_quotes = false;
        bool after_stop = true;  // the byte before `cur` was a delimiter, line break or quote
        bool field_has_inner_quote = false;
        bool breaks_inside = false;
        bool non_ascii = false;
        for (;;) {
            if (work.size() < n + 65) work.resize(std::max<std::size_t>(2 * work.size(), n + 65));
            if (cur >= stop) {
                if (!eof) return false;
                n = add_any(n, field_start, stop, !field_has_inner_quote && !in_quotes);
                out.raw_end = stop;
                out.next = stop;
                out.terminator = 0;
                break;
            }
            const BlockMasks m = block_masks(cur, stop, needles);
            const std::uint64_t inside = m.quote == 0
                                             ? (in_quotes ? kAll : 0)
                                             : prefix_xor(m.quote) ^ (in_quotes ? kAll : 0);
            const std::uint64_t stops = m.quote | m.delimiter | m.line_break;
            if ((m.quote & inside & ~((stops << 1) | (after_stop ? 1 : 0))) != 0) return false;
            breaks_inside |= (m.line_break & inside) != 0;
            const std::uint64_t separators = (m.delimiter | m.line_break) & ~inside;
            const std::uint64_t record_ends = m.line_break & ~inside;
            // Only the separators up to the first line break belong to this record.
            const std::uint64_t mine =
                record_ends != 0
                    ? separators &
                          bit_range(0, static_cast<unsigned>(__builtin_ctzll(record_ends) + 1))
                    : separators;
            const std::uint64_t starts = (separators << 1) | (field_start == cur ? 1 : 0);
            // Quotes neither first nor last in their field; a quote in the last byte of the
            // block is left out, the field's own last byte being checked when it is added.
            const std::uint64_t inner_quotes =
                m.quote & ~starts & ~(separators >> 1) & ~(std::uint64_t{1} << 63);
            std::uint64_t s = mine;
            if (inner_quotes == 0 && !field_has_inner_quote) [[likely]] {
                while (s != 0) {
                    const char* at = cur + __builtin_ctzll(s);
                    n = add_simple(n, field_start, at);
                    field_start = at + 1;
                    s &= s - 1;
                }
            } else {
                while (s != 0) {
                    const auto i = static_cast<unsigned>(__builtin_ctzll(s));
                    const char* at = cur + i;
                    const unsigned from =
                        field_start > cur ? static_cast<unsigned>(field_start - cur) : 0;
                    const bool inner =
                        field_has_inner_quote || (inner_quotes & bit_range(from, i)) != 0;
                    n = add_any(n, field_start, at, !inner);
                    field_has_inner_quote = false;
                    field_start = at + 1;
                    s &= s - 1;
                }
                const unsigned from =
                    field_start > cur ? static_cast<unsigned>(field_start - cur) : 0;
                if (from < 64 && (inner_quotes & bit_range(from, 64)) != 0) {
                    field_has_inner_quote = true;
                }
            }
            if (record_ends != 0) {
                const auto i = static_cast<unsigned>(__builtin_ctzll(record_ends));
                non_ascii |= (m.non_ascii & bit_range(0, i)) != 0;
                out.raw_end = cur + i;
                out.next = cur + i + 1;
                out.terminator = cur[i];
                break;
            }
            non_ascii |= m.non_ascii != 0;
            in_quotes = (inside >> 63) != 0;
            after_stop = (stops >> 63) != 0;
            cur += 64;
        }
        out.line_breaks_inside = breaks_inside;
        out.non_ascii = non_ascii;
        record.fields.assign(work.data(), work.data() + n);
        return true;
    }

    enum class Bytewise { complete, need_more };

    // The record at `pos` by the rules themselves, byte by byte between stops.
    Bytewise parse_bytewise(CsvRecord& record, Parsed& out) {
        record.fields.clear();
        fixups.clear();
        const char* p = pos;
        const char d = delimiter;
        for (;;) {
            if (p == end) {
                if (!eof) return Bytewise::need_more;
                record.fields.emplace_back();  // after a delimiter at the very end
                break;
            }
            const char* field_start = p;
            bool plain = true;
            if (*p == '"') {
                const char* q = p + 1;
                bool closed = false;
                for (;;) {
                    q = find_stop(q, end, d, true);
                    if (q == end) {
                        if (!eof) return Bytewise::need_more;
                        break;
                    }
                    if (*q == '"') {
                        if (q + 1 == end && !eof) return Bytewise::need_more;
                        if (q + 1 < end && q[1] == '"') {
                            plain = false;
                            q += 2;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    out.line_breaks_inside = true;
                    ++q;
                }
                if (closed) {
                    p = q + 1;
                    const char* t = find_stop(p, end, d, false);
                    if (t == end && !eof) return Bytewise::need_more;
                    if (t != p) plain = false;
                    p = t;
                } else {
                    plain = false;  // a quote that never closes takes the rest of the input
                    p = end;
                }
            } else {
                const char* t = find_stop(p, end, d, false);
                if (t == end && !eof) return Bytewise::need_more;
                p = t;
            }
            add_field(record, field_start, p, plain);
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
                parsed = Parsed{};
                if (parse_bytewise(record, parsed) == Bytewise::need_more) {
                    if (auto r = refill(); !r.ok()) return io_failure(std::move(r).take_error());
                    continue;
                }
            }
            record.position = {line, base + static_cast<std::uint64_t>(pos - buffer), records};
            const std::string_view raw(pos, static_cast<std::size_t>(parsed.raw_end - pos));
            ++records;
            if (parsed.line_breaks_inside) line += count_line_breaks(raw);
            if (parsed.terminator != 0) ++line;
            pending_cr = parsed.terminator == '\r';
            pos = parsed.next;
            if (parsed.non_ascii && !is_valid_utf8(raw)) {
                record.fields.clear();
                return fail(std::string(kCsvInvalidUtf8));
            }
            build_fixups(record, raw.size());
            return true;
        }
    }
};

CsvReader::CsvReader(std::FILE* file, CsvOptions options) : state_(std::make_unique<State>()) {
    state_->file = file;
    state_->delimiter = options.delimiter;
    state_->chunk_size = std::max<std::size_t>(options.chunk_size, 1);
}

CsvReader::CsvReader(std::string_view text, CsvOptions options)
    : state_(std::make_unique<State>()) {
    state_->delimiter = options.delimiter;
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

Result<CsvReader> open_csv_file(const std::string& path, CsvOptions options) {
    errno = 0;
#if defined(_WIN32)
    const std::filesystem::path native(std::u8string(path.begin(), path.end()));
    std::FILE* file = _wfopen(native.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (file == nullptr) return fail(os_error_text(errno != 0 ? errno : ENOENT));
    // The reader reads in chunks of its own; a second buffer would only copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
    CsvReader reader(file, options);
    reader.state_->owns_file = true;
    return reader;
}

}  // namespace zt
