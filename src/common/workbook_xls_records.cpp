#include "common/workbook_xls_records.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace zt {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kMaxSector = 0xFFFFFFFA;

std::uint16_t u16_at(std::string_view d, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) |
                                      (static_cast<unsigned char>(d[at + 1]) << 8));
}

std::uint32_t u32_at(std::string_view d, std::size_t at) {
    return static_cast<std::uint32_t>(u16_at(d, at)) |
           (static_cast<std::uint32_t>(u16_at(d, at + 2)) << 16);
}

// A read-only view of a compound file (the container of .xls workbooks). When load() or a read
// finds the structure broken, damage() says how, as a detail for the reader's message.
class CompoundFile {
public:
    explicit CompoundFile(std::string_view file) : file_(file) {}

    bool load() {
        if (file_.size() < 512 || file_.substr(0, 8) != "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") {
            return false;
        }
        const unsigned shift = u16_at(file_, 0x1E);
        const unsigned mini_shift = u16_at(file_, 0x20);
        if ((shift != 9 && shift != 12) || mini_shift != 6) {
            return broken("its sector size is not one a workbook uses");
        }
        sector_size_ = std::size_t{1} << shift;
        sector_count_ = (file_.size() - 512 + sector_size_ - 1) / sector_size_;
        mini_cutoff_ = u32_at(file_, 0x38);

        // The FAT's own sectors: 109 in the header, the rest in a chain of DIFAT sectors.
        std::vector<std::uint32_t> fat_sectors;
        for (std::size_t i = 0; i < 109; ++i) fat_sectors.push_back(u32_at(file_, 0x4C + 4 * i));
        std::uint32_t difat = u32_at(file_, 0x44);
        std::vector<bool> seen(sector_count_);
        while (u32_at(file_, 0x48) > 0 && difat <= kMaxSector) {
            std::string_view s = sector(difat);
            if (s.empty()) return broken("its table of sectors points past the end of the file");
            if (seen[difat]) return broken("its table of sectors runs in a loop", true);
            seen[difat] = true;
            for (std::size_t i = 0; i + 4 < sector_size_; i += 4)
                fat_sectors.push_back(u32_at(s, i));
            difat = u32_at(s, sector_size_ - 4);
        }
        for (std::uint32_t fs : fat_sectors) {
            if (fs > kMaxSector) continue;
            std::string_view s = sector(fs);
            if (s.empty()) return broken("its table of sectors points past the end of the file");
            for (std::size_t i = 0; i < sector_size_; i += 4) fat_.push_back(u32_at(s, i));
            if (fat_.size() > sector_count_ + sector_size_) break;
        }
        if (loops(fat_, u32_at(file_, 0x30))) {
            return broken("the sectors of its directory run in a loop", true);
        }
        directory_ = chain(fat_, u32_at(file_, 0x30), SIZE_MAX, false);
        if (directory_.empty()) return broken("its directory lies past the end of the file");
        if (!read_root()) return broken("its directory has no root entry");
        if (loops(fat_, u32_at(file_, 0x3C)) || loops(fat_, root_start_)) {
            return broken("the sectors of its small streams run in a loop", true);
        }
        mini_fat_bytes_ = chain(fat_, u32_at(file_, 0x3C), SIZE_MAX, false);
        for (std::size_t i = 0; i + 4 <= mini_fat_bytes_.size(); i += 4) {
            mini_fat_.push_back(u32_at(mini_fat_bytes_, i));
        }
        mini_stream_ = chain(fat_, root_start_, root_size_, false);
        return true;
    }

    // The stream named `a` or `b` (compared ASCII case-insensitively), or empty. `found` says
    // whether the directory names one.
    std::string stream(std::string_view a, std::string_view b, bool* found = nullptr) {
        if (found != nullptr) *found = false;
        for (std::size_t at = 0; at + 128 <= directory_.size(); at += 128) {
            std::string_view e(directory_.data() + at, 128);
            if (static_cast<unsigned char>(e[0x42]) != 2) continue;
            const std::size_t name_bytes = std::min<std::size_t>(u16_at(e, 0x40), 64);
            std::string name;
            for (std::size_t i = 0; i + 1 < name_bytes; i += 2) {
                const std::uint16_t c = u16_at(e, i);
                if (c == 0) break;
                name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            }
            if (!iequals(name, a) && !iequals(name, b)) continue;
            if (found != nullptr) *found = true;
            const std::uint32_t start = u32_at(e, 0x74);
            const std::size_t size = u32_at(e, 0x78);
            const bool mini = size < mini_cutoff_;
            if (loops(mini ? mini_fat_ : fat_, start)) {
                broken("the sectors of its " + name + " stream run in a loop", true);
                return {};
            }
            std::string out = chain(mini ? mini_fat_ : fat_, start, size, mini);
            if (out.empty() && size > 0) {
                broken("its " + name + " stream runs past the end of the file");
            }
            return out;
        }
        return {};
    }

    const std::string& damage() const { return damage_; }
    // Whether the damage is a chain of sectors that comes back on itself.
    bool loop() const { return loop_; }

private:
    bool broken(std::string what, bool loop = false) {
        if (damage_.empty()) {
            damage_ = std::move(what);
            loop_ = loop;
        }
        return false;
    }

    static bool iequals(std::string_view x, std::string_view y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            char p = x[i], q = y[i];
            if (p >= 'a' && p <= 'z') p = static_cast<char>(p - 32);
            if (q >= 'a' && q <= 'z') q = static_cast<char>(q - 32);
            if (p != q) return false;
        }
        return true;
    }

    // The root entry's stream holds the mini sectors of every small stream.
    bool read_root() {
        if (directory_.size() < 128 || static_cast<unsigned char>(directory_[0x42]) != 5) {
            return false;
        }
        root_start_ = u32_at(directory_, 0x74);
        root_size_ = u32_at(directory_, 0x78);
        return true;
    }

    // A whole sector, or empty when it lies (even partly) outside the file.
    std::string_view sector(std::uint32_t n) const {
        const std::size_t at = 512 + static_cast<std::size_t>(n) * sector_size_;
        if (n >= sector_count_ || at + sector_size_ > file_.size()) return {};
        return file_.substr(at, sector_size_);
    }

    // True when the chain from `start` comes back to a sector it has passed: a well-formed chain
    // ends, and a reader that follows one which does not would never stop.
    static bool loops(const std::vector<std::uint32_t>& table, std::uint32_t start) {
        std::vector<bool> seen(table.size());
        for (std::uint32_t n = start; n < table.size(); n = table[n]) {
            if (seen[n]) return true;
            seen[n] = true;
        }
        return false;
    }

    // The bytes of a chain of sectors (or mini sectors), cut to `size`; empty when the chain
    // leaves the file or loops.
    std::string chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                      std::size_t size, bool mini) const {
        std::string out;
        if (size != SIZE_MAX) out.reserve(std::min(size, file_.size()));
        std::uint32_t n = start;
        for (std::size_t guard = 0; n <= kMaxSector; ++guard) {
            if (guard > table.size() || out.size() >= size) break;
            if (mini) {
                const std::size_t at = static_cast<std::size_t>(n) * 64;
                if (at + 64 > mini_stream_.size()) return {};
                out.append(mini_stream_, at, 64);
            } else {
                std::string_view s = sector(n);
                if (s.empty()) return {};
                out.append(s);
            }
            if (n >= table.size()) break;
            n = table[n];
        }
        if (n != kEndOfChain && out.size() < size && size != SIZE_MAX) return {};
        if (out.size() > size) out.resize(size);
        return out;
    }

    std::string_view file_;
    std::size_t sector_size_ = 512;
    std::size_t sector_count_ = 0;
    std::size_t mini_cutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> mini_fat_;
    std::string mini_fat_bytes_;
    std::string directory_;
    std::string mini_stream_;
    std::uint32_t root_start_ = kEndOfChain;
    std::size_t root_size_ = 0;
    std::string damage_;
    bool loop_ = false;
};

void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// A BOUNDSHEET record's name: a character count, a flag for 16-bit characters, the characters.
std::string sheet_name(std::string_view rec) {
    std::string out;
    if (rec.size() < 8) return out;
    const std::size_t count = static_cast<unsigned char>(rec[6]);
    const bool wide = static_cast<unsigned char>(rec[7]) & 1;
    std::string_view chars = rec.substr(8);
    for (std::size_t i = 0; i < count; ++i) {
        if (wide) {
            if (2 * i + 2 > chars.size()) break;
            const std::uint16_t c = u16_at(chars, 2 * i);
            append_utf8(out, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
        } else {
            if (i >= chars.size()) break;
            append_utf8(out, static_cast<unsigned char>(chars[i]));
        }
    }
    return out;
}

// A sheet named in the workbook globals, with the offset of its records.
struct SheetEntry {
    std::string name;
    std::size_t at;
};

// Hands the records of a workbook stream from `at` to `visit` (type and payload), through the
// next EOF record; false when the stream ends first or a record runs past it.
template <class Visit>
bool walk_records(std::string_view d, std::size_t at, Visit&& visit) {
    while (at + 4 <= d.size()) {
        const std::uint16_t type = u16_at(d, at);
        const std::size_t len = u16_at(d, at + 2);
        if (at + 4 + len > d.size()) return false;
        visit(type, d.substr(at + 4, len));
        at += 4 + len;
        if (type == 0x000A) return true;
    }
    return false;
}

// The records of a cell that holds a value or a format (a row and a column first).
bool is_cell_record(std::uint16_t type) {
    switch (type) {
        case 0x0006:  // FORMULA
        case 0x00BD:  // MULRK
        case 0x00BE:  // MULBLANK
        case 0x00FD:  // LABELSST
        case 0x0201:  // BLANK
        case 0x0203:  // NUMBER
        case 0x0204:  // LABEL
        case 0x0205:  // BOOLERR
        case 0x027E:  // RK
            return true;
        default:
            return false;
    }
}

// What is wrong with the records of a BIFF8 workbook stream that keeps a reader from its sheets.
std::string biff_damage(std::string_view d, XlsCheckup& area) {
    if (d.size() < 4 || u16_at(d, 0) != 0x0809) {
        return "its Workbook stream does not begin with a BOF record";
    }
    std::vector<SheetEntry> sheets;
    bool strings = false, encrypted = false;
    std::uint32_t string_count = 0;
    const bool ended = walk_records(d, 0, [&](std::uint16_t type, std::string_view rec) {
        if (type == 0x0085 && rec.size() >= 8) sheets.push_back({sheet_name(rec), u32_at(rec, 0)});
        if (type == 0x002F) encrypted = true;
        if (type == 0x00FC && rec.size() >= 8) {
            strings = true;
            string_count = u32_at(rec, 4);
        }
    });
    // An encrypted workbook's records read as noise; the reader says it is protected instead.
    if (encrypted) return {};
    if (!ended) return "its sheet list runs past the end of the Workbook stream";
    if (sheets.empty()) return "it lists no sheets";
    for (const SheetEntry& sheet : sheets) {
        const std::string named = "the sheet \"" + sheet.name + "\"";
        if (sheet.at + 4 > d.size()) return named + " starts past the end of the Workbook stream";
        if (u16_at(d, sheet.at) != 0x0809) return named + " does not start where the list says";
        std::string found;
        // The area a DIMENSION record declares; without one, a reader takes the cells' own.
        std::uint64_t declared = 0, rows = 0, cols = 0;
        bool has_dimension = false;
        const bool sheet_ended =
            walk_records(d, sheet.at, [&](std::uint16_t type, std::string_view rec) {
                if (type == 0x0200 && rec.size() >= 12) {  // DIMENSION: the rows and columns
                    has_dimension = true;
                    declared = std::uint64_t{u32_at(rec, 4)} * u16_at(rec, 10);
                }
                if (is_cell_record(type) && rec.size() >= 6) {
                    const bool spans = type == 0x00BD || type == 0x00BE;  // MULRK, MULBLANK
                    rows = std::max<std::uint64_t>(rows, u16_at(rec, 0) + 1u);
                    cols = std::max<std::uint64_t>(
                        cols, (spans ? u16_at(rec, rec.size() - 2) : u16_at(rec, 2)) + 1u);
                }
                if (type != 0x00FD || rec.size() < 10 || !found.empty()) return;
                const std::uint32_t index = u32_at(rec, 6);
                if (!strings) {
                    found = named + " names shared texts, but the workbook holds no table of them";
                } else if (index >= string_count) {
                    found = named + " names shared text " + std::to_string(index) +
                            ", but the table holds " + std::to_string(string_count);
                }
            });
        if (!found.empty()) return found;
        if (!sheet_ended) return named + " runs past the end of the Workbook stream";
        const std::uint64_t cells = has_dimension ? declared : rows * cols;
        area.cells += cells;
        area.largest_sheet_cells = std::max(area.largest_sheet_cells, cells);
    }
    return {};
}

}  // namespace

XlsCheckup xls_checkup(std::string_view file) {
    XlsCheckup checkup;
    CompoundFile cfb(file);
    bool found = false;
    std::string book;
    if (cfb.load()) book = cfb.stream("Workbook", "Book", &found);
    if (!cfb.damage().empty()) {
        checkup.damage = cfb.damage();
        checkup.loop = cfb.loop();
    } else if (found) {
        checkup.damage = biff_damage(book, checkup);
    }
    return checkup;
}

Cell biff_error_cell(std::uint8_t code) {
    switch (code) {
        case 0x00:
            return error_cell(CellError::null);
        case 0x07:
            return error_cell(CellError::div0);
        case 0x0F:
            return error_cell(CellError::value);
        case 0x17:
            return error_cell(CellError::ref);
        case 0x1D:
            return error_cell(CellError::name);
        case 0x24:
            return error_cell(CellError::num);
        case 0x2A:
            return error_cell(CellError::na);
        case 0x2B:
            return error_cell(CellError::getting_data);
        default:
            return error_cell(CellError::value);
    }
}

std::vector<PlacedCell> xls_boolean_and_error_cells(std::string_view file,
                                                    std::string_view wanted) {
    std::vector<PlacedCell> cells;
    CompoundFile cfb(file);
    if (!cfb.load()) return cells;
    const std::string book = cfb.stream("Workbook", "Book");
    std::string_view d = book;

    // The workbook globals name each sheet with the offset of its records.
    std::size_t sheet_at = SIZE_MAX;
    walk_records(d, 0, [&](std::uint16_t type, std::string_view rec) {
        if (sheet_at == SIZE_MAX && type == 0x0085 && rec.size() >= 8 &&
            sheet_name(rec) == wanted) {
            sheet_at = u32_at(rec, 0);
        }
    });
    if (sheet_at >= d.size()) return cells;

    walk_records(d, sheet_at, [&](std::uint16_t type, std::string_view rec) {
        if (type == 0x0205 && rec.size() >= 8) {
            const std::uint8_t value = static_cast<unsigned char>(rec[6]);
            const bool is_error = rec[7] != 0;
            cells.push_back({u16_at(rec, 0), u16_at(rec, 2),
                             is_error ? biff_error_cell(value) : boolean_cell(value != 0)});
        } else if (type == 0x0006 && rec.size() >= 14 &&
                   static_cast<unsigned char>(rec[12]) == 0xFF &&
                   static_cast<unsigned char>(rec[13]) == 0xFF) {
            const unsigned kind = static_cast<unsigned char>(rec[6]);
            const std::uint8_t value = static_cast<unsigned char>(rec[8]);
            if (kind == 1)
                cells.push_back({u16_at(rec, 0), u16_at(rec, 2), boolean_cell(value != 0)});
            if (kind == 2)
                cells.push_back({u16_at(rec, 0), u16_at(rec, 2), biff_error_cell(value)});
        }
    });
    return cells;
}

}  // namespace zt
