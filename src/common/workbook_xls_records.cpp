#include "common/workbook_xls_records.hpp"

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

// A read-only view of a compound file (the container of .xls workbooks).
class CompoundFile {
public:
    explicit CompoundFile(std::string_view file) : file_(file) {}

    bool load() {
        if (file_.size() < 512 || file_.substr(0, 8) != "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") {
            return false;
        }
        const unsigned shift = u16_at(file_, 0x1E);
        const unsigned mini_shift = u16_at(file_, 0x20);
        if ((shift != 9 && shift != 12) || mini_shift != 6) return false;
        sector_size_ = std::size_t{1} << shift;
        sector_count_ = (file_.size() - 512 + sector_size_ - 1) / sector_size_;
        mini_cutoff_ = u32_at(file_, 0x38);

        // The FAT's own sectors: 109 in the header, the rest in a chain of DIFAT sectors.
        std::vector<std::uint32_t> fat_sectors;
        for (std::size_t i = 0; i < 109; ++i) fat_sectors.push_back(u32_at(file_, 0x4C + 4 * i));
        std::uint32_t difat = u32_at(file_, 0x44);
        for (std::size_t guard = 0; difat <= kMaxSector && guard < sector_count_; ++guard) {
            std::string_view s = sector(difat);
            if (s.empty()) return false;
            for (std::size_t i = 0; i + 4 < sector_size_; i += 4)
                fat_sectors.push_back(u32_at(s, i));
            difat = u32_at(s, sector_size_ - 4);
        }
        for (std::uint32_t fs : fat_sectors) {
            if (fs > kMaxSector) continue;
            std::string_view s = sector(fs);
            if (s.empty()) return false;
            for (std::size_t i = 0; i < sector_size_; i += 4) fat_.push_back(u32_at(s, i));
            if (fat_.size() > sector_count_ + sector_size_) break;
        }
        directory_ = chain(fat_, u32_at(file_, 0x30), SIZE_MAX, false);
        if (directory_.empty()) return false;
        if (!read_root()) return false;
        mini_fat_bytes_ = chain(fat_, u32_at(file_, 0x3C), SIZE_MAX, false);
        for (std::size_t i = 0; i + 4 <= mini_fat_bytes_.size(); i += 4) {
            mini_fat_.push_back(u32_at(mini_fat_bytes_, i));
        }
        mini_stream_ = chain(fat_, root_start_, root_size_, false);
        return true;
    }

    // The stream named `a` or `b` (compared ASCII case-insensitively), or empty.
    std::string stream(std::string_view a, std::string_view b) const {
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
            const std::uint32_t start = u32_at(e, 0x74);
            const std::size_t size = u32_at(e, 0x78);
            if (size < mini_cutoff_) return chain(mini_fat_, start, size, true);
            return chain(fat_, start, size, false);
        }
        return {};
    }

private:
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

    // The bytes of a chain of sectors (or mini sectors), cut to `size`; empty when the chain
    // leaves the file or loops.
    std::string chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                      std::size_t size, bool mini) const {
        std::string out;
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

}  // namespace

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
    for (std::size_t at = 0; at + 4 <= d.size();) {
        const std::uint16_t type = u16_at(d, at);
        const std::size_t len = u16_at(d, at + 2);
        if (at + 4 + len > d.size()) break;
        std::string_view rec = d.substr(at + 4, len);
        if (type == 0x0085 && rec.size() >= 8 && sheet_name(rec) == wanted) {
            sheet_at = u32_at(rec, 0);
            break;
        }
        if (type == 0x000A) break;  // the end of the globals
        at += 4 + len;
    }
    if (sheet_at >= d.size()) return cells;

    for (std::size_t at = sheet_at; at + 4 <= d.size();) {
        const std::uint16_t type = u16_at(d, at);
        const std::size_t len = u16_at(d, at + 2);
        if (at + 4 + len > d.size()) break;
        std::string_view rec = d.substr(at + 4, len);
        at += 4 + len;
        if (type == 0x000A) break;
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
    }
    return cells;
}

}  // namespace zt
