// Legacy binary workbooks (.xls, .xla) through FreeXL. FreeXL answers date cells as text in
// ISO form; they are turned back into day numbers so that they read like every other format.

#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <new>
#include <unordered_map>

#include "common/report_file.hpp"
#include "common/workbook_reader.hpp"
#include "common/workbook_xls_records.hpp"

namespace zt {

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

namespace {

constexpr const char* kPrefix = "Xls error: ";
constexpr const char* kUnreadableList = "the workbook is damaged: its sheet list cannot be read";

std::string freexl_error_text(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return "the file does not exist or cannot be read";
        case FREEXL_INSUFFICIENT_MEMORY:
            return "the workbook is too large to read";
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_CFBF_INVALID_SIGNATURE:
            return "the file is not a legacy Excel workbook";
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return "the file holds no workbook stream";
        case FREEXL_INVALID_CHARACTER:
        case FREEXL_UNSUPPORTED_CHARSET:
            return "the workbook's text cannot be converted to UTF-8";
        case FREEXL_CRAFTED_FILE:
            return "the workbook is damaged";
        default:
            return "the workbook is damaged (FreeXL error " + std::to_string(code) + ")";
    }
}

bool read_number(std::string_view& text, std::size_t digits, unsigned& out) {
    if (text.size() < digits) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + digits, out);
    if (ec != std::errc() || end != text.data() + digits) return false;
    text.remove_prefix(digits);
    return true;
}

bool read_separator(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// "HH:MM:SS" as a fraction of a day.
bool parse_time(std::string_view& text, double& fraction) {
    unsigned h = 0, m = 0, s = 0;
    if (!read_number(text, 2, h) || !read_separator(text, ':') || !read_number(text, 2, m) ||
        !read_separator(text, ':') || !read_number(text, 2, s)) {
        return false;
    }
    fraction = (h * 3600.0 + m * 60.0 + s) / 86400.0;
    return true;
}

// "YYYY-MM-DD" as the workbook's day number; the 1900 system counts the phantom 29 February 1900.
bool parse_date(std::string_view& text, bool epoch_1904, double& serial) {
    unsigned y = 0, m = 0, d = 0;
    if (!read_number(text, 4, y) || !read_separator(text, '-') || !read_number(text, 2, m) ||
        !read_separator(text, '-') || !read_number(text, 2, d) || m < 1 || m > 12 || d < 1 ||
        d > 31) {
        return false;
    }
    const std::int64_t days = days_from_civil(y, m, d);
    if (epoch_1904) {
        serial = static_cast<double>(days - days_from_civil(1904, 1, 1));
    } else {
        serial = static_cast<double>(days - days_from_civil(1899, 12, 30));
        if (days < days_from_civil(1900, 3, 1)) serial -= 1;
    }
    return true;
}

Cell date_cell(const FreeXL_CellValue& v, bool epoch_1904) {
    std::string_view text(v.value.text_value ? v.value.text_value : "");
    std::string_view rest = text;
    double serial = 0, fraction = 0;
    bool ok = false;
    if (v.type == FREEXL_CELL_DATE) {
        ok = parse_date(rest, epoch_1904, serial) && rest.empty();
    } else if (v.type == FREEXL_CELL_DATETIME) {
        ok = parse_date(rest, epoch_1904, serial) && read_separator(rest, ' ') &&
             parse_time(rest, fraction) && rest.empty();
    } else {
        ok = parse_time(rest, fraction) && rest.empty();
    }
    if (!ok) return text_cell(text);
    return date_time_cell(serial + fraction);
}

// A workbook open in FreeXL. Only ever used inside the child process of run_isolated.
class FreeXlWorkbook {
public:
    explicit FreeXlWorkbook(const void* handle) : handle_(handle) {}
    ~FreeXlWorkbook() { freexl_close(handle_); }
    FreeXlWorkbook(const FreeXlWorkbook&) = delete;
    FreeXlWorkbook& operator=(const FreeXlWorkbook&) = delete;

    Result<void> load() {
        unsigned int info = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
            info == FREEXL_BIFF_OBFUSCATED) {
            return fail(std::string(kPrefix) +
                        "the workbook is protected with a password; save it without one and "
                        "try again");
        }
        if (freexl_get_info(handle_, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK) {
            epoch_1904_ = info == FREEXL_BIFF_DATEMODE_1904;
        }
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
            return fail(std::string(kPrefix) + kUnreadableList);
        }
        for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) !=
                FREEXL_OK) {
                name = nullptr;
            }
            names_.emplace_back(name ? name : "");
        }
        return {};
    }

    const std::vector<std::string>& sheet_names() const { return names_; }

    // Hands every cell with a value to `emit` (row, column, cell, and for a shared text the
    // table's own copy, the same for every cell naming it); stops when `emit` answers false.
    template <class Emit>
    Result<void> read_sheet(std::size_t index, Emit&& emit) {
        if (index > 0xFFFF || freexl_select_active_worksheet(
                                  handle_, static_cast<unsigned short>(index)) != FREEXL_OK) {
            return fail(std::string(kPrefix) + "the sheet cannot be read");
        }
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle_, &rows, &cols) != FREEXL_OK) {
            return fail(std::string(kPrefix) + "the sheet's size cannot be read");
        }
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned int c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle_, r, static_cast<unsigned short>(c), &v) !=
                    FREEXL_OK) {
                    continue;
                }
                Cell cell;
                const void* shared = nullptr;
                switch (v.type) {
                    case FREEXL_CELL_INT:
                        cell = integer_cell(v.value.int_value);
                        break;
                    case FREEXL_CELL_DOUBLE:
                        cell = number_cell(v.value.double_value);
                        break;
                    case FREEXL_CELL_SST_TEXT:
                        shared = v.value.text_value;
                        [[fallthrough]];
                    case FREEXL_CELL_TEXT:
                        cell = text_cell(v.value.text_value ? v.value.text_value : "");
                        break;
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        cell = date_cell(v, epoch_1904_);
                        break;
                    default:
                        continue;
                }
                if (!emit(r, c, cell, shared)) return {};
            }
        }
        return {};
    }

private:
    const void* handle_;
    std::vector<std::string> names_;
    bool epoch_1904_ = false;
};

Result<std::unique_ptr<FreeXlWorkbook>> open_freexl(const std::string& path) {
    const void* handle = nullptr;
    int rc = freexl_open(path.c_str(), &handle);
    if (rc != FREEXL_OK) {
        if (handle != nullptr) freexl_close(handle);
        return fail(kPrefix + freexl_error_text(rc));
    }
    // FreeXL answers success without a workbook when a record of it cannot be read.
    if (handle == nullptr) return fail(std::string(kPrefix) + kUnreadableList);
    auto book = std::make_unique<FreeXlWorkbook>(handle);
    auto loaded = book->load();
    if (!loaded.ok()) return std::move(loaded).take_error();
    return book;
}

// The child's answer travels as one buffer: a tag byte, then length-prefixed texts.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_text(std::string& out, std::string_view text) {
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

struct Payload {
    std::string_view data;
    bool u32(std::uint32_t& v) {
        if (data.size() < 4) return false;
        v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
        data.remove_prefix(4);
        return true;
    }
    bool text(std::string_view& v) {
        std::uint32_t n = 0;
        if (!u32(n) || n > data.size()) return false;
        v = data.substr(0, n);
        data.remove_prefix(n);
        return true;
    }
};

}  // namespace

std::chrono::milliseconds& xls_time_limit() {
    static std::chrono::milliseconds limit{30000};
    return limit;
}

namespace {

// FreeXL holds every cell of each sheet's area (16 bytes each, empty ones too) and refuses a
// sheet whose cells would take more than 256 MB.
constexpr std::uint64_t kFreeXlCellBytes = 16;
constexpr std::uint64_t kFreeXlMaxSheetCells = (256ull << 20) / kFreeXlCellBytes;

// What the reader's child may take for a file of `file_bytes`. FreeXL sizes its tables by what
// the file declares (one stray cell far out makes a sheet of 250 MB), and a damaged file can make
// it grow them without end; beyond room for one such sheet, a sound file needs far less than 32
// bytes for each of its own, and is read at tens of megabytes a second.
struct ChildLimits {
    std::uint64_t memory;
    std::chrono::milliseconds time;
};

ChildLimits child_limits(std::uint64_t file_bytes) {
    const std::uint64_t memory =
        std::min<std::uint64_t>(4ull << 30, (512ull << 20) + 32 * file_bytes);
    const std::chrono::milliseconds time{2000 + file_bytes / 5000};
    return {memory, std::min(time, xls_time_limit())};
}

// The child may map `bytes` beyond what it inherits; past it an allocation fails and the read
// ends in a failure text instead of exhausting the machine.
void limit_child_memory(std::uint64_t bytes) {
    const int fd = open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return;
    char buf[64] = {};
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return;
    unsigned long long pages = 0;
    std::from_chars(buf, buf + n, pages);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max =
        pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + bytes;
    setrlimit(RLIMIT_AS, &limit);
}

// FreeXL has memory faults on damaged files (found by fuzzing), so it runs in a child process
// whose crash ends in a failure text instead of taking the program down. `work` builds the
// answer in the child; the parent gets those bytes, or a failure when the child did not finish.
template <class Work>
Result<std::string> run_isolated(const ChildLimits& limits, Work&& work) {
    int fds[2];
    if (pipe(fds) != 0) return fail(std::string(kPrefix) + "could not start the reader");
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return fail(std::string(kPrefix) + "could not start the reader");
    }
    if (pid == 0) {
        close(fds[0]);
        limit_child_memory(limits.memory);
        std::string answer;
        try {
            answer = work();
        } catch (const std::bad_alloc&) {
            answer = std::string("E") + kPrefix + freexl_error_text(FREEXL_INSUFFICIENT_MEMORY);
        }
        std::size_t done = 0;
        while (done < answer.size()) {
            ssize_t n = write(fds[1], answer.data() + done, answer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(1);
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string answer;
    char buffer[1 << 16];
    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    bool timed_out = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd ready{fds[0], POLLIN, 0};
        const int polled =
            poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) break;
        if (polled == 0) continue;
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (timed_out) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return fail(std::string(kPrefix) + "the workbook is damaged and could not be read");
    }
    return answer;
}

Result<std::string_view> checked(const Result<std::string>& answer, char tag) {
    if (!answer.ok()) return fail(answer.error());
    std::string_view data = answer.value();
    if (!data.empty() && data.front() == 'E') return fail(std::string(data.substr(1)));
    if (data.empty() || data.front() != tag) {
        return fail(std::string(kPrefix) + "the workbook is damaged and could not be read");
    }
    return data.substr(1);
}

// A cell of the child's answer names its text by its place in the texts sent so far, or brings
// its own: kept for later cells (a shared text, sent once however many cells name it) or not.
constexpr std::uint32_t kOwnText = 0xFFFFFFFF;
constexpr std::uint32_t kNewSharedText = 0xFFFFFFFE;

class XlsReader final : public WorkbookReader {
public:
    explicit XlsReader(std::string path) : path_(std::move(path)) {}

    Result<void> load() {
        auto file = read_report_bytes(path_);
        if (!file.ok()) return fail(kPrefix + freexl_error_text(FREEXL_FILE_NOT_FOUND));
        limits_ = child_limits(file->size());
        const XlsCheckup checkup = xls_checkup(*file);
        // FreeXL follows such a chain for as long as its memory lasts.
        if (checkup.loop) return damaged(checkup.damage);
        // FreeXL holds every sheet's declared area at once; past what it or the child may take,
        // it would only fail after filling the memory.
        if (checkup.largest_sheet_cells > kFreeXlMaxSheetCells ||
            checkup.cells * kFreeXlCellBytes + (64ull << 20) > limits_.memory) {
            // A damaged sheet list declares anything.
            if (!checkup.damage.empty()) return damaged(checkup.damage);
            return fail(std::string(kPrefix) + freexl_error_text(FREEXL_INSUFFICIENT_MEMORY) +
                        ": its sheets span " + std::to_string(checkup.cells) + " cells");
        }
        auto answer = run_isolated(limits_, [&] {
            auto book = open_freexl(path_);
            if (!book.ok()) return "E" + book.error();
            std::string out = "N";
            for (const auto& name : book.value()->sheet_names()) put_text(out, name);
            return out;
        });
        auto data = checked(answer, 'N');
        if (!data.ok()) {
            // The library's failure seldom says what is wrong; the file's structure may.
            if (!checkup.damage.empty()) return damaged(checkup.damage);
            return std::move(data).take_error();
        }
        Payload p{data.value()};
        std::string_view name;
        while (!p.data.empty()) {
            if (!p.text(name)) return fail(std::string(kPrefix) + "the sheet list is damaged");
            names_.emplace_back(name);
        }
        return {};
    }

    const std::vector<std::string>& sheet_names() const override { return names_; }

    Result<void> read_sheet(std::size_t index, SheetBuilder& out) override {
        if (index >= names_.size()) return fail(std::string(kPrefix) + "the sheet cannot be read");
        const std::uint64_t max_cells = out.max_cells();
        const std::uint64_t max_text = out.max_text_bytes();
        auto answer = run_isolated(limits_, [&] {
            auto book = open_freexl(path_);
            if (!book.ok()) return "E" + book.error();
            std::string cells = "C";
            std::string text;
            std::unordered_map<const void*, std::uint32_t> sent;
            std::uint64_t count = 0, text_bytes = 0;
            bool over = false, over_text = false;
            auto read = book.value()->read_sheet(
                index, [&](std::uint32_t r, std::uint32_t c, const Cell& cell, const void* shared) {
                    if (++count > max_cells) {
                        over = true;
                        return false;
                    }
                    text.clear();
                    append_cell_text(text, cell);
                    // Counted for every cell, as the builder counts it.
                    text_bytes += text.size();
                    if (text_bytes > max_text) {
                        over_text = true;
                        return false;
                    }
                    put_u32(cells, r);
                    put_u32(cells, c);
                    if (shared == nullptr) {
                        put_u32(cells, kOwnText);
                        put_text(cells, text);
                        return true;
                    }
                    const auto [at, added] =
                        sent.try_emplace(shared, static_cast<std::uint32_t>(sent.size()));
                    if (!added) {
                        put_u32(cells, at->second);
                        return true;
                    }
                    put_u32(cells, kNewSharedText);
                    put_text(cells, text);
                    return true;
                });
            if (!read.ok()) return "E" + read.error();
            if (over_text) return std::string("T");
            if (over) {
                return std::string("E") + kPrefix + "the sheet holds more than " +
                       std::to_string(max_cells) + " cells";
            }
            return cells;
        });
        if (answer.ok() && answer.value() == "T") {
            out.exceed_text_budget();
            return fail(kPrefix + out.failure_text());
        }
        auto data = checked(answer, 'C');
        if (!data.ok()) return std::move(data).take_error();
        if (auto placed = place_cells(data.value(), out); !placed.ok()) return placed;
        // A file that can no longer be read would lose its boolean and error cells unseen.
        auto file = read_report_bytes(path_);
        if (!file.ok()) return fail(std::string(kPrefix) + "the sheet could not be read");
        for (const PlacedCell& placed : xls_boolean_and_error_cells(*file, names_[index])) {
            if (!out.add(placed.row, placed.col, placed.cell)) {
                return fail(std::string(kPrefix) + "the sheet could not be read");
            }
        }
        return {};
    }

private:
    static Result<void> damaged(const std::string& why) {
        return fail(std::string(kPrefix) + "the workbook is damaged: " + why);
    }

    // Places the cells of the child's answer, each shared text stored once.
    static Result<void> place_cells(std::string_view answer, SheetBuilder& out) {
        Payload p{answer};
        std::vector<TextRef> shared;
        std::uint32_t r = 0, c = 0, kind = 0;
        std::string_view text;
        while (!p.data.empty()) {
            if (!p.u32(r) || !p.u32(c) || !p.u32(kind)) {
                return fail(std::string(kPrefix) + "the sheet could not be read");
            }
            bool placed = false;
            if (kind == kOwnText || kind == kNewSharedText) {
                if (!p.text(text))
                    return fail(std::string(kPrefix) + "the sheet could not be read");
                if (kind == kOwnText) {
                    placed = out.add_text(r, c, text);
                } else {
                    TextRef ref;
                    placed = out.store(text, ref) && out.add_ref(r, c, ref);
                    shared.push_back(ref);
                }
            } else {
                if (kind >= shared.size()) {
                    return fail(std::string(kPrefix) + "the sheet could not be read");
                }
                placed = out.add_ref(r, c, shared[kind]);
            }
            if (!placed) return fail(kPrefix + out.failure_text());
        }
        return {};
    }

    std::string path_;
    ChildLimits limits_{};
    std::vector<std::string> names_;
};

}  // namespace

Result<std::unique_ptr<WorkbookReader>> open_xls(const std::string& path) {
    {
        // FreeXL reports a file of another kind as a read error; say what it is instead.
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail(kPrefix + freexl_error_text(FREEXL_FILE_NOT_FOUND));
        char magic[8] = {};
        in.read(magic, sizeof magic);
        if (in.gcount() != 8 || std::memcmp(magic, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) {
            return fail(kPrefix + freexl_error_text(FREEXL_INVALID_CFBF_HEADER));
        }
    }
    auto reader = std::make_unique<XlsReader>(path);
    auto loaded = reader->load();
    if (!loaded.ok()) return std::move(loaded).take_error();
    return std::unique_ptr<WorkbookReader>(std::move(reader));
}

}  // namespace zt
