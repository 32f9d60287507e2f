/*
 * Opens report files for reading as UTF-8 text, converting UTF-16 files on the fly.
 * open_report_text reads the first two bytes, picks the encoding with encoding_of and rewinds. A
 * UTF-8 file is handed back as its plain stdio stream; a UTF-16 file is wrapped in a Utf16Source,
 * which sits behind a fopencookie stream whose read, seek and close callbacks forward to it.
 * Utf16Source refills an input buffer from the file, converts it through ICU's two-converter pivot
 * and counts newlines in the bytes consumed, so that a failed conversion can name its line. The
 * cookie stream owns the source and deletes it on close, while ReportStream only reads its fields.
 */
#include "common/report_text.hpp"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "common/out_of_memory.hpp"
#include "common/report_file.hpp"

namespace zt {

// The UTF-16 file behind a ReportStream, converted a piece at a time by ICU (through its pivot
// buffer, so that a surrogate pair split between two reads converts whole).
struct Utf16Source {
    // The UTF-16 file itself; the destructor closes it, so once set it is never closed elsewhere.
    std::FILE* raw = nullptr;
    TextEncoding encoding = TextEncoding::utf16le;
    UConverter* from = nullptr;
    UConverter* to = nullptr;

    // Even, so a byte's offset in the input has the same parity as its offset in the file, which
    // count_lines relies on to find code unit starts.
    static constexpr std::size_t kInput = 1 << 16;
    static constexpr std::size_t kPivot = 1 << 12;
    std::unique_ptr<char[]> input = std::make_unique<char[]>(kInput);
    std::size_t input_pos = 0;
    std::size_t input_end = 0;
    UChar pivot[kPivot];
    // The stretch of pivot converted from UTF-16 but not yet written out as UTF-8; it is kept
    // between calls so that nothing is lost when the output fills.
    UChar* pivot_source = pivot;
    UChar* pivot_target = pivot;
    // True before the first conversion after open or a backward seek, telling ucnv_convertEx to
    // clear both converters' state.
    bool reset = true;
    bool at_end = false;    // the file is read to its end
    bool finished = false;  // and all of it converted
    int error = 0;          // errno of a failed read, kept for the reads after it

    std::uint64_t position = 0;  // UTF-8 bytes answered
    std::uint64_t lines = 1;     // line of the next UTF-16 code unit converted
    // 0 until a conversion fails.
    std::uint64_t damaged_line = 0;

    // Runs from source_close, or when open_report_text fails before the stream takes the source
    // over.
    ~Utf16Source() {
        if (from != nullptr) ucnv_close(from);
        if (to != nullptr) ucnv_close(to);
        if (raw != nullptr) std::fclose(raw);
    }

    // ICU calls do nothing when the status already holds a failure, so a single check after both
    // opens covers either one failing; a converter left open is closed by the destructor.
    bool open() {
        UErrorCode status = U_ZERO_ERROR;
        from = ucnv_open(encoding == TextEncoding::utf16le ? "UTF-16LE" : "UTF-16BE", &status);
        to = ucnv_open("UTF-8", &status);
        if (U_FAILURE(status)) return false;
        // An ill-formed sequence stops the conversion instead of becoming U+FFFD.
        ucnv_setToUCallBack(from, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        return U_SUCCESS(status);
    }

    // Counts LF code units among the bytes just consumed; the low byte comes first in little
    // endian and second in big endian. For example, little-endian bytes 0A 00 at an even offset
    // add one line, while the same bytes at an odd offset are never tested, since the scan starts
    // at an even offset and steps by two.
    void count_lines(const char* begin, const char* end) {
        const std::size_t low = encoding == TextEncoding::utf16le ? 0 : 1;
        // Code units start at even offsets of the file, and the input holds whole reads of it.
        for (const char* p = begin + ((begin - input.get()) & 1); p + 1 < end; p += 2) {
            if (p[low] == '\n' && p[1 - low] == 0) ++lines;
        }
    }

    // Up to `size` bytes of UTF-8 into `out`: how many (0 at the end), or -1 with errno set.
    ssize_t read(char* out, std::size_t size) {
        // The failure is sticky: every read after it fails with the same errno until a seek clears
        // it.
        if (error != 0) {
            errno = error;
            return -1;
        }
        char* target = out;
        char* const limit = out + size;
        // Loops until at least one byte is produced or the text ends, because a return of 0 tells
        // stdio the file has ended.
        while (target == out && !finished) {
            if (input_pos == input_end && !at_end) {
                input_pos = 0;
                input_end = std::fread(input.get(), 1, kInput, raw);
                // A short fread means the end of the file or an error, and ferror tells which.
                if (input_end < kInput) {
                    if (std::ferror(raw)) return fail_with(errno != 0 ? errno : EIO);
                    at_end = true;
                }
            }
            const char* source = input.get() + input_pos;
            const char* const source_end = input.get() + input_end;
            UErrorCode status = U_ZERO_ERROR;
            // at_end is ICU's flush flag: only once the file is exhausted does a trailing
            // incomplete unit, such as an odd last byte, get reported as an error.
            ucnv_convertEx(to, from, &target, limit, &source, source_end, pivot, &pivot_source,
                           &pivot_target, pivot + kPivot, reset, at_end, &status);
            reset = false;
            // Lines are counted over exactly the bytes ICU consumed in this call, before input_pos
            // moves past them.
            count_lines(input.get() + input_pos, source);
            input_pos = static_cast<std::size_t>(source - input.get());
            // The output is full, so the bytes written so far are returned.
            if (status == U_BUFFER_OVERFLOW_ERROR) break;
            if (U_FAILURE(status)) {
                damaged_line = lines;
                // Bytes already converted are answered first, and the error is saved for the next
                // call. For example, if 100 bytes convert before an unpaired surrogate, this call
                // returns 100 and the next one returns -1 with EILSEQ.
                if (target != out) {
                    error = EILSEQ;
                    break;
                }
                return fail_with(EILSEQ);
            }
            // Once everything is read and consumed, a later call skips the loop and returns 0.
            if (at_end && input_pos == input_end) finished = true;
        }
        position += static_cast<std::uint64_t>(target - out);
        return target - out;
    }

    // Records the code as the sticky error and sets errno, returning the -1 that stdio expects.
    ssize_t fail_with(int code) {
        error = code;
        errno = code;
        return -1;
    }

    // To `offset` bytes of the UTF-8 text: converted again from the file's start when it lies
    // behind, and read past. Readers seek once or twice, to a header near the start.
    bool seek(std::uint64_t offset) {
        // A target behind the current position puts every field back to its state right after
        // open, then converts forward from the start.
        if (offset < position) {
            if (std::fseek(raw, 0, SEEK_SET) != 0) return false;
            ucnv_reset(from);
            ucnv_reset(to);
            input_pos = input_end = 0;
            pivot_source = pivot_target = pivot;
            reset = true;
            at_end = finished = false;
            error = 0;
            position = 0;
            lines = 1;
            damaged_line = 0;
        }
        char skipped[1 << 12];
        while (position < offset) {
            const ssize_t got = read(skipped, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                  sizeof skipped, offset - position)));
            // A return of 0 means the text ended before the target: the seek succeeds, with
            // position left at the end. A return of -1 fails the seek.
            if (got <= 0) return got == 0;  // past the end: reads answer the end
        }
        return true;
    }
};

namespace {

ssize_t source_read(void* cookie, char* out, std::size_t size) {
    return static_cast<Utf16Source*>(cookie)->read(out, size);
}

// Accepts SEEK_SET and SEEK_CUR in UTF-8 bytes; SEEK_END and a negative target fail with EINVAL.
// The position actually reached is written back through offset, so a target past the end reports
// the end.
int source_seek(void* cookie, off64_t* offset, int whence) {
    auto* source = static_cast<Utf16Source*>(cookie);
    std::int64_t to = *offset;
    if (whence == SEEK_CUR) to += static_cast<std::int64_t>(source->position);
    if (whence == SEEK_END || to < 0) {
        errno = EINVAL;
        return -1;
    }
    if (!source->seek(static_cast<std::uint64_t>(to))) return -1;
    *offset = static_cast<off64_t>(source->position);
    return 0;
}

// stdio's fclose calls this, so closing the stream frees the source and with it the file.
int source_close(void* cookie) {
    delete static_cast<Utf16Source*>(cookie);
    return 0;
}

}  // namespace

// Fewer than two bytes, as in an empty file, gives UTF-8.
TextEncoding encoding_of(std::string_view first_bytes) {
    if (first_bytes.starts_with("\xFF\xFE")) return TextEncoding::utf16le;
    if (first_bytes.starts_with("\xFE\xFF")) return TextEncoding::utf16be;
    return TextEncoding::utf8;
}

// For a UTF-16 file, this fclose also deletes source_ through source_close, so the destructor
// never frees source_ itself.
ReportStream::~ReportStream() {
    if (file_ != nullptr) std::fclose(file_);
}

TextEncoding ReportStream::encoding() const {
    return source_ == nullptr ? TextEncoding::utf8 : source_->encoding;
}

std::uint64_t ReportStream::damaged_line() const {
    return source_ == nullptr ? 0 : source_->damaged_line;
}

Result<ReportStream> open_report_text(const std::string& path) {
    auto opened = open_report_stream(path);
    if (!opened.ok()) return std::move(opened).take_error();
    std::FILE* raw = *opened;
    char first[2];
    const std::size_t got = std::fread(first, 1, sizeof first, raw);
    const TextEncoding encoding = encoding_of(std::string_view(first, got));
    // Rewinds so that readers start at the first byte. For UTF-16 this is the byte-order mark,
    // which the converter turns into the UTF-8 one.
    if (std::fseek(raw, 0, SEEK_SET) != 0) {
        const int error = errno;
        std::fclose(raw);
        return fail(system_error_text(error));
    }
    if (encoding == TextEncoding::utf8) return ReportStream(raw, nullptr);

    // nothrow turns an allocation failure into a Result instead of an exception.
    auto source = std::unique_ptr<Utf16Source>(new (std::nothrow) Utf16Source);
    if (source == nullptr) {
        std::fclose(raw);
        return fail(out_of_memory_reason("file"));
    }
    source->raw = raw;
    source->encoding = encoding;
    // From here on the source owns raw, so each early return closes the file through the source's
    // destructor.
    if (!source->open()) return fail(system_error_text(ENOMEM));
    std::FILE* file =
        fopencookie(source.get(), "rb", {source_read, nullptr, source_seek, source_close});
    if (file == nullptr) return fail(system_error_text(errno));
    // Unbuffered, so each fread reaches source_read directly and the stream keeps no buffer of its
    // own.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // Ownership passes to the cookie stream only once fopencookie has succeeded.
    Utf16Source* held = source.release();
    return ReportStream(file, held);
}

Result<std::string> read_report_text(const std::string& path, std::string_view open_prefix,
                                     std::string_view read_prefix) {
    {
        auto opened = open_report_text(path);
        if (!opened.ok()) return fail(std::string(open_prefix) + opened.error());
        if (opened->encoding() != TextEncoding::utf8) {
            std::string text;
            char buffer[1 << 16];
            for (;;) {
                // Cleared so that a failed read which leaves errno unset is reported as EIO.
                errno = 0;
                const std::size_t got = std::fread(buffer, 1, sizeof buffer, opened->get());
                text.append(buffer, got);
                if (got < sizeof buffer) {
                    if (std::ferror(opened->get())) {
                        return fail(std::string(read_prefix) +
                                    system_error_text(errno != 0 ? errno : EIO));
                    }
                    return text;
                }
            }
        }
    }
    // A UTF-8 file is read as its plain bytes.
    return read_report_bytes(path, open_prefix, read_prefix);
}

}  // namespace zt
