// Binary Open XML workbooks (.xlsb): the same package as .xlsx, with each part a run of BIFF12
// records (a variable-length type and size, then the payload) instead of XML.

#include <cstring>

#include "common/workbook_reader.hpp"
#include "common/workbook_xls_records.hpp"
#include "common/workbook_zip.hpp"

namespace zt {

namespace {

// Put before the errors read_sheet returns, and handed to open_zip_workbook for the errors of
// opening.
constexpr const char* kPrefix = "Xlsb error: ";

// The BIFF12 record types this reader acts on. Types kCellBlank through kShortShared (1 to 18) are
// the cells read_sheet places; the short forms from 12 on leave out the column, which then follows
// the previous cell of the row.
enum Record : std::uint32_t {
    kRowHeader = 0,
    kCellBlank = 1,
    kCellRk = 2,
    kCellError = 3,
    kCellBool = 4,
    kCellReal = 5,
    kCellString = 6,
    kCellShared = 7,
    kFormulaString = 8,
    kFormulaNumber = 9,
    kFormulaBool = 10,
    kFormulaError = 11,
    kShortBlank = 12,
    kShortRk = 13,
    kShortError = 14,
    kShortBool = 15,
    kShortReal = 16,
    kShortString = 17,
    kShortShared = 18,
    kSharedItem = 19,
    kSheetEntry = 156,
};

// Walks the records of one part; payloads view the part's bytes.
class Records {
public:
    explicit Records(std::string_view data) : data_(data) {}

    // False at the end, or when a header runs past it (then broken() is true).
    bool next(std::uint32_t& type, std::string_view& payload) {
        // A clean end is only reached between records; running out inside a header or a payload
        // marks the part broken instead.
        if (pos_ >= data_.size()) return false;
        std::uint32_t t = 0, size = 0;
        // The type takes at most 2 varint bytes and the size at most 4. For example bytes 0x9C
        // 0x01 give a type of 0x1C + (1 << 7) = 156, a sheet entry. The size is checked against
        // what is left after the header, so a payload stays inside the part; pos_ never passes
        // data_.size(), so the subtraction cannot wrap.
        if (!varint(2, t) || !varint(4, size) || size > data_.size() - pos_) {
            broken_ = true;
            return false;
        }
        type = t;
        payload = data_.substr(pos_, size);
        pos_ += size;
        return true;
    }
    bool broken() const { return broken_; }

private:
    // Low seven bits come first and a set top bit means another byte follows. Fails when the data
    // ends mid-number or the last allowed byte still has its top bit set.
    bool varint(int max_bytes, std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < max_bytes; ++i) {
            if (pos_ >= data_.size()) return false;
            auto b = static_cast<unsigned char>(data_[pos_++]);
            out |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }

    std::string_view data_;
    std::size_t pos_ = 0;
    bool broken_ = false;
};

// Little-endian fields of one payload; reads past the end fail instead of running over.
class Fields {
public:
    explicit Fields(std::string_view data) : data_(data) {}

    bool u8(std::uint8_t& v) { return raw(&v, 1); }
    bool u32(std::uint32_t& v) {
        unsigned char b[4];
        if (!raw(b, 4)) return false;
        // b[0] is the lowest byte; the top byte is widened to unsigned before its shift so that
        // the value reaching bit 31 stays within an unsigned type.
        v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        return true;
    }
    bool f64(double& v) {
        unsigned char b[8];
        if (!raw(b, 8)) return false;
        std::uint64_t bits = 0;
        // Built from the last byte down so that b[0] ends in the low bits, then copied bit for bit
        // into the double rather than converted, which keeps the stored bit pattern.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
        std::memcpy(&v, &bits, sizeof v);
        return true;
    }
    bool skip(std::size_t n) {
        // Comparing n with what remains, rather than pos_ + n with the size, cannot overflow for
        // any n.
        if (n > data_.size() - pos_) return false;
        pos_ += n;
        return true;
    }
    // A length-prefixed UTF-16 string as UTF-8; a null string (length 0xFFFFFFFF) is empty.
    bool wide_string(std::string& out) {
        out.clear();
        std::uint32_t count = 0;
        if (!u32(count)) return false;
        if (count == 0xFFFFFFFF) return true;
        // Each unit takes two bytes; dividing what remains by 2 bounds count without multiplying
        // it, so a huge count from a damaged record fails here instead of wrapping.
        if (count > (data_.size() - pos_) / 2) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
        // The position moves past the whole string before decoding; p still points at its first
        // unit.
        pos_ += std::size_t{count} * 2;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t c = p[2 * i] | (p[2 * i + 1] << 8);
            // A high surrogate followed by a low one combines into one code point: D83D then DE00
            // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i then skips the low unit.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
                std::uint32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
            // Any surrogate left unpaired, high or low, becomes U+FFFD, so append_utf8 never
            // writes an encoded surrogate.
            if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
            append_utf8(out, c);
        }
        return true;
    }

private:
    // Encodes one code point in 1 to 4 bytes chosen by its range; wide_string passes at most
    // 0x10FFFF and no surrogates.
    static void append_utf8(std::string& out, std::uint32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    // Every fixed-size read goes through here, so a short payload makes the read fail and leaves
    // pos_ where it was.
    bool raw(void* out, std::size_t n) {
        if (n > data_.size() - pos_) return false;
        std::memcpy(out, data_.data() + pos_, n);
        pos_ += n;
        return true;
    }

    std::string_view data_;
    std::size_t pos_ = 0;
};

// An RK number: a 30-bit integer or the top 30 bits of a double, optionally divided by 100.
Cell rk_cell(std::uint32_t rk) {
    // Bit 0 asks for a division by 100 and bit 1 marks the integer form; the value itself sits in
    // the top 30 bits.
    const bool times_100 = rk & 1;
    if (rk & 2) {
        // The signed shift keeps the sign of the 30-bit integer. Example: rk 603 is 150 << 2 with
        // both flag bits set, so v = 150, which 100 does not divide, giving 1.5; rk 403 gives v =
        // 100 and the integer 1.
        const auto v = static_cast<std::int32_t>(rk) >> 2;
        if (!times_100) return integer_cell(v);
        if (v % 100 == 0) return integer_cell(v / 100);
        return number_cell(v / 100.0);
    }
    // The 30 bits land at the top of the double's 64 bits; the lower 34 bits are zero.
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return number_cell(times_100 ? v / 100 : v);
}

// Used in two stages: load runs once to list the sheets and find the shared-strings part, then
// read_sheet reads one sheet at a time into the builder it is given.
class XlsbReader final : public WorkbookReader {
public:
    explicit XlsbReader(ZipArchive zip) : zip_(std::move(zip)) {}

    // Finds the workbook part through the root relationships, falling back to xl/workbook.bin, and
    // accepts it only when its name ends in .bin and the archive holds it.
    Result<void> load() {
        workbook_part_ = main_part(zip_, "xl/workbook.bin");
        if (workbook_part_.size() < 4 ||
            workbook_part_.compare(workbook_part_.size() - 4, 4, ".bin") != 0 ||
            !zip_.contains(workbook_part_)) {
            return fail("the package holds no binary workbook part");
        }
        // The relationships are read before the workbook so that its sheet entries can be matched
        // to parts by id.
        auto rels = read_relationships(zip_, workbook_part_);
        if (!rels.ok()) return std::move(rels).take_error();
        auto book = zip_.read(workbook_part_);
        if (!book.ok()) return std::move(book).take_error();
        rels_ = std::move(rels.value());
        // targets views strings inside rels_, so it is built only after rels_ holds its final
        // vector; parts_ keeps those views as well, so rels_ must not change afterwards.
        const auto targets = targets_by_id(rels_);
        Records records(book.value());
        std::uint32_t type = 0;
        std::string_view payload;
        std::string id, name;
        while (records.next(type, payload)) {
            if (type != kSheetEntry) continue;
            Fields f(payload);
            // A sheet entry starts with 8 bytes this reader does not use, then the relationship id
            // and the sheet name as wide strings.
            if (!f.skip(8) || !f.wide_string(id) || !f.wide_string(name)) {
                return fail("a sheet entry of " + workbook_part_ + " is damaged");
            }
            names_.push_back(name);
            const auto found = targets.find(id);
            // An id with no relationship gives an empty part, kept so that names_ and parts_ stay
            // index for index; read_sheet then reports that sheet's part missing.
            parts_.push_back(found == targets.end() ? std::string_view() : found->second);
        }
        // A broken header fails the whole load even when sheet entries were already read.
        if (records.broken()) return fail("the records of " + workbook_part_ + " are damaged");
        for (const auto& rel : rels_) {
            // When several relationships are of this kind, the last one wins.
            if (relationship_is(rel.type, "sharedStrings")) strings_part_ = rel.target;
        }
        return {};
    }

    const std::vector<std::string>& sheet_names() const override { return names_; }

    // Loads the shared strings into out's store first, then walks the sheet's records, placing one
    // cell per cell record in the order read.
    Result<void> read_sheet(std::size_t index, SheetBuilder& out) override {
        const std::string part(index < parts_.size() ? parts_[index] : std::string_view());
        if (part.empty() || !zip_.contains(part)) {
            return fail(std::string(kPrefix) + "the sheet's part is missing");
        }
        BlockVector<TextRef> strings;
        if (auto loaded = load_strings(out, strings); !loaded.ok()) {
            return fail(kPrefix + loaded.error());
        }
        auto data = zip_.read(part);
        if (!data.ok()) return fail(kPrefix + data.error());
        Records records(data.value());
        std::uint32_t type = 0;
        std::string_view payload;
        std::uint32_t row = 0;
        std::uint32_t next_col = 0;
        std::string text;
        while (records.next(type, payload)) {
            // A row header sets the row for the cells after it and restarts the column count, so
            // short records take columns 0, 1, 2 and so on until a full record names one.
            if (type == kRowHeader) {
                Fields f(payload);
                if (!f.u32(row)) return damaged(part);
                next_col = 0;
                continue;
            }
            // Every other type, among them shared-string items and sheet entries, is passed over.
            if (type < kCellBlank || type > kShortShared) continue;
            Fields f(payload);
            std::uint32_t col = next_col;
            // Full records (types below kShortBlank) name their column; short ones take the one
            // after the previous cell. Every cell record then has 4 more bytes this reader skips
            // before its value.
            if (type < kShortBlank && !f.u32(col)) return damaged(part);
            if (!f.skip(4)) return damaged(part);
            Cell cell;
            TextRef shared;
            bool is_shared = false;
            std::uint32_t u = 0;
            std::uint8_t b = 0;
            double d = 0;
            switch (type) {
                case kCellBlank:
                case kShortBlank:
                    break;
                case kCellRk:
                case kShortRk:
                    if (!f.u32(u)) return damaged(part);
                    cell = rk_cell(u);
                    break;
                case kCellError:
                case kShortError:
                case kFormulaError:
                    if (!f.u8(b)) return damaged(part);
                    cell = biff_error_cell(b);
                    break;
                case kCellBool:
                case kShortBool:
                case kFormulaBool:
                    if (!f.u8(b)) return damaged(part);
                    cell = boolean_cell(b != 0);
                    break;
                case kCellReal:
                case kShortReal:
                case kFormulaNumber:
                    if (!f.f64(d)) return damaged(part);
                    cell = number_cell(d);
                    break;
                case kCellString:
                case kShortString:
                case kFormulaString:
                    if (!f.wide_string(text)) return damaged(part);
                    cell = text_cell(text);
                    break;
                case kCellShared:
                case kShortShared:
                    if (!f.u32(u)) return damaged(part);
                    // An index past the table leaves both cell and is_shared unset, so an empty
                    // cell is placed there: with 3 strings, index 5 gives a blank.
                    if (u < strings.size()) {
                        shared = strings[u];
                        is_shared = true;
                    }
                    break;
            }
            // A shared string is placed by reference to the text load_strings stored once; any
            // other value is placed as the cell built above.
            if (!(is_shared ? out.add_ref(row, col, shared) : out.add(row, col, cell))) {
                return fail(kPrefix + out.failure_text());
            }
            // Set after each placed cell, blanks included, so the next short record lands one
            // column to the right.
            next_col = col + 1;
        }
        if (records.broken()) return damaged(part);
        return {};
    }

private:
    Result<void> damaged(const std::string& part) const {
        return fail(std::string(kPrefix) + "the records of " + part + " are damaged");
    }

    // Reads the shared strings (as cell texts) into the sheet's own store.
    Result<void> load_strings(SheetBuilder& out, BlockVector<TextRef>& strings) {
        // A workbook without a shared-strings part, or naming one the archive lacks, simply has no
        // strings; its shared cells then come out empty.
        if (strings_part_.empty() || !zip_.contains(strings_part_)) return {};
        auto data = zip_.read(strings_part_);
        if (!data.ok()) return std::move(data).take_error();
        Records records(data.value());
        std::uint32_t type = 0;
        std::string_view payload;
        std::string text;
        while (records.next(type, payload)) {
            if (type != kSharedItem) continue;
            Fields f(payload);
            std::uint8_t flags = 0;
            // Rich-text runs and phonetic data follow the string and add no text.
            if (!f.u8(flags) || !f.wide_string(text)) {
                return fail("a shared string of " + strings_part_ + " is damaged");
            }
            // Each string is stored once in out, and strings keeps its reference at the string's
            // position, which is the index kCellShared records carry.
            TextRef ref;
            if (!out.store_cell(text_cell(text), ref)) return fail(out.failure_text());
            strings.push_back(ref);
        }
        if (records.broken()) return fail("the records of " + strings_part_ + " are damaged");
        return {};
    }

    ZipArchive zip_;
    std::string workbook_part_;
    std::string strings_part_;
    std::vector<std::string> names_;
    std::vector<Relationship> rels_;
    std::vector<std::string_view> parts_;  // each sheet's part, in rels_
};

}  // namespace

Result<std::unique_ptr<WorkbookReader>> open_xlsb(std::string_view bytes,
                                                  const ReadLimits& limits) {
    return open_zip_workbook<XlsbReader>(bytes, limits, kPrefix);
}

Result<std::unique_ptr<WorkbookReader>> open_xlsb_file(const std::string& path,
                                                       const ReadLimits& limits) {
    // The path is opened by ZipArchive::open_file with limits.max_member_bytes as its cap on each
    // member's inflated size.
    return open_zip_workbook<XlsbReader>(ZipArchive::open_file(path, limits.max_member_bytes),
                                         kPrefix);
}

}  // namespace zt
