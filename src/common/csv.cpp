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

// The first byte equal to a, b or c in [p, end), or end.
inline const char* find_any_of_3(const char* p, const char* end, char a, char b, char c) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                         _mm_cmpeq_epi8(v, vc));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (*p == a || *p == b || *p == c) return p;
    }
    return end;
}

std::string os_error_text(int error) {
    return std::system_category().message(error);
}

// Appends a quoted field's content with each doubled quote made one.
void append_unescaped(std::string& out, std::string_view content) {
    for (std::size_t i = 0; i < content.size(); ++i) {
        out.push_back(content[i]);
        if (content[i] == '"') ++i;
    }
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

    // Fields that differ from their raw bytes are built here, after the record is complete.
    struct Fixup {
        std::size_t field;
        std::string_view content;
        std::string_view tail;
        bool doubled_quotes;
    };
    std::vector<Fixup> fixups;
    std::string scratch;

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

    enum class Parse { complete, need_more };

    // Parses one record starting at `pos` (not at a line break). On completion `raw_end` is the
    // end of its bytes, `next` where the following record may start, `lines` the line breaks
    // inside quoted fields and `terminator` the byte that ended it (0 at the end of input).
    Parse parse(CsvRecord& record, const char*& raw_end, const char*& next, std::uint64_t& lines,
                char& terminator) {
        record.fields.clear();
        fixups.clear();
        lines = 0;
        const char* p = pos;
        const char d = delimiter;
        for (;;) {
            if (p == end) {
                if (!eof) return Parse::need_more;
                record.fields.emplace_back();  // after a delimiter at the very end
                break;
            }
            if (*p == '"') {
                const char* content = p + 1;
                const char* q = content;
                bool doubled = false;
                bool closed = false;
                for (;;) {
                    q = find_any_of_3(q, end, '"', '\r', '\n');
                    if (q == end) {
                        if (!eof) return Parse::need_more;
                        break;
                    }
                    if (*q == '"') {
                        if (q + 1 == end && !eof) return Parse::need_more;
                        if (q + 1 < end && q[1] == '"') {
                            doubled = true;
                            q += 2;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (*q == '\r' || q == content || q[-1] != '\r') ++lines;
                    ++q;
                }
                std::string_view body(content, static_cast<std::size_t>(q - content));
                std::string_view tail;
                if (closed) {
                    p = q + 1;
                    const char* t = find_any_of_3(p, end, d, '\r', '\n');
                    if (t == end && !eof) return Parse::need_more;
                    tail = std::string_view(p, static_cast<std::size_t>(t - p));
                    p = t;
                } else {
                    p = end;  // a quote that never closes takes the rest of the input
                }
                if (doubled || !tail.empty()) {
                    fixups.push_back({record.fields.size(), body, tail, doubled});
                }
                record.fields.push_back(body);
            } else {
                const char* t = find_any_of_3(p, end, d, '\r', '\n');
                if (t == end && !eof) return Parse::need_more;
                record.fields.emplace_back(p, static_cast<std::size_t>(t - p));
                p = t;
            }
            if (p == end) break;
            if (*p == d) {
                ++p;
                continue;
            }
            raw_end = p;
            terminator = *p;
            next = p + 1;
            return Parse::complete;
        }
        raw_end = end;
        terminator = 0;
        next = end;
        return Parse::complete;
    }

    void build_fixups(CsvRecord& record, std::size_t raw_size) {
        if (fixups.empty()) return;
        scratch.clear();
        // Unquoting only shrinks, so the record's raw size bounds everything appended and the
        // views below stay put.
        scratch.reserve(raw_size);
        for (const Fixup& f : fixups) {
            const std::size_t start = scratch.size();
            if (f.doubled_quotes) {
                append_unescaped(scratch, f.content);
            } else {
                scratch.append(f.content);
            }
            scratch.append(f.tail);
            record.fields[f.field] =
                std::string_view(scratch.data() + start, scratch.size() - start);
        }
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
            const char* raw_end = nullptr;
            const char* after = nullptr;
            std::uint64_t lines = 0;
            char terminator = 0;
            if (parse(record, raw_end, after, lines, terminator) == Parse::need_more) {
                if (auto r = refill(); !r.ok()) return io_failure(std::move(r).take_error());
                continue;
            }
            record.position = {line, base + static_cast<std::uint64_t>(pos - buffer), records};
            const std::string_view raw(pos, static_cast<std::size_t>(raw_end - pos));
            ++records;
            line += lines + (terminator != 0 ? 1 : 0);
            pending_cr = terminator == '\r';
            pos = after;
            if (!is_valid_utf8(raw)) {
                record.fields.clear();
                return fail(std::string(kCsvInvalidUtf8));
            }
            build_fixups(record, raw.size());
            return true;
        }
    }

    Result<bool> io_failure(Error error) {
        finished = true;
        return error;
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
