// Office Open XML workbooks (.xlsx, .xlsm, .xlam): workbook.xml and its relationships name the
// sheets, sharedStrings.xml holds the texts, and each sheet's XML is streamed cell by cell.

#include <charconv>
#include <cstring>

#include "common/workbook_reader.hpp"
#include "common/workbook_zip.hpp"

namespace zt {

namespace {

// Put before the errors read_sheet returns, and handed to open_zip_workbook for the errors of
// opening.
constexpr const char* kPrefix = "Xlsx error: ";

// The shared string table, its texts kept (as cell texts) in the sheet's own store so that every
// cell naming one refers to that one text.
using SharedStrings = BlockVector<TextRef>;

// Parser state for the shared-string part: si_depth counts open si elements, phonetic_depth open
// rPh ones, in_t marks text to keep, and full records that the builder refused a text, after which
// sst_end stops the parse.
struct SstState {
    SharedStrings* out;
    SheetBuilder* builder;
    XmlPart* xml;
    std::string current;
    int si_depth = 0;
    int phonetic_depth = 0;
    bool in_t = false;
    bool full = false;
};

// Each si starts an empty text and every t inside it outside phonetic runs adds to it, so
// rich-text runs join into one string: <si><r><t>ab</t></r><r><t>c</t></r></si> gives "abc".
void XMLCALL sst_start(void* data, const char* name, const char**) {
    auto* s = static_cast<SstState*>(data);
    std::string_view n = local_name(name);
    if (n == "si") {
        ++s->si_depth;
        s->current.clear();
    } else if (n == "rPh") {
        ++s->phonetic_depth;
    } else if (n == "t" && s->si_depth > 0 && s->phonetic_depth == 0) {
        s->in_t = true;
    }
}

// At the end of an si the collected text is unescaped, stored once in the builder and its
// reference appended, so a reference's index in out is its si's position in the table.
void XMLCALL sst_end(void* data, const char* name) {
    auto* s = static_cast<SstState*>(data);
    std::string_view n = local_name(name);
    if (n == "t") {
        s->in_t = false;
    } else if (n == "rPh") {
        --s->phonetic_depth;
    } else if (n == "si" && s->si_depth > 0) {
        --s->si_depth;
        decode_ooxml_escapes(s->current);
        TextRef ref;
        if (!s->builder->store_cell(text_cell(s->current), ref)) {
            // full is the only sign of this failure: XmlPart::parse reports a stopped parse as
            // success, so read_sheet checks full first.
            s->full = true;
            s->xml->stop();
            return;
        }
        s->out->push_back(ref);
    }
}

// Expat may hand one text in several pieces, so they are appended rather than assigned.
void XMLCALL sst_chars(void* data, const char* text, int len) {
    auto* s = static_cast<SstState*>(data);
    if (s->in_t) s->current.append(text, static_cast<std::size_t>(len));
}

// "AB12" -> column 27, row 11 (0-based). False for anything else.
bool parse_reference(std::string_view ref, std::uint32_t& col, std::uint32_t& row) {
    // At most 8 letters are taken; they are case-folded and read in base 26 with A = 1, so "AB"
    // gives 1 * 26 + 2 = 28, column 27 once made 0-based.
    std::size_t i = 0;
    std::uint64_t c = 0;
    while (i < ref.size() && i < 8) {
        char ch = ref[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z') break;
        c = c * 26 + static_cast<std::uint64_t>(ch - 'A' + 1);
        ++i;
    }
    // Needs at least one letter and at least one character after the letters.
    if (i == 0 || i == ref.size()) return false;
    std::uint64_t r = 0;
    auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
    // The rest must be a whole decimal number with nothing after it; from_chars takes no sign, so
    // "A-1" and "A+1" fail, and row 0 is refused since rows count from 1.
    if (ec != std::errc() || end != ref.data() + ref.size() || r == 0 || c == 0) return false;
    // Eight letters can reach about 2.2e11, more than 32 bits hold, so both values are checked
    // before the casts.
    if (c > UINT32_MAX || r > UINT32_MAX) return false;
    col = static_cast<std::uint32_t>(c - 1);
    row = static_cast<std::uint32_t>(r - 1);
    return true;
}

// The whole text must be a decimal number; 0 or a value above UINT32_MAX fails, and "3" gives row
// 2.
bool parse_row_number(const char* text, std::uint32_t& row) {
    std::string_view t(text);
    std::uint64_t r = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), r);
    if (ec != std::errc() || end != t.data() + t.size() || r == 0 || r > UINT32_MAX) return false;
    row = static_cast<std::uint32_t>(r - 1);
    return true;
}

// Trims only space, tab, newline and carriage return, at both ends.
std::string_view strip_ascii_space(std::string_view v) {
    while (!v.empty() &&
           (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r')) {
        v.remove_prefix(1);
    }
    while (!v.empty() &&
           (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r')) {
        v.remove_suffix(1);
    }
    return v;
}

bool parse_double(std::string_view v, double& out) {
    v = strip_ascii_space(v);
    // from_chars rejects a leading '+', so one is dropped after trimming; text of only '+' or
    // spaces fails.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return false;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size();
}

}  // namespace

// Matches the trimmed text exactly, case included, against the eight error texts; anything else
// leaves out unchanged and returns false.
bool error_from_text(std::string_view text, CellError& out) {
    static constexpr std::pair<std::string_view, CellError> kErrors[] = {
        {"#DIV/0!", CellError::div0},  {"#N/A", CellError::na},
        {"#NAME?", CellError::name},   {"#NULL!", CellError::null},
        {"#NUM!", CellError::num},     {"#REF!", CellError::ref},
        {"#VALUE!", CellError::value}, {"#GETTING_DATA", CellError::getting_data},
    };
    text = strip_ascii_space(text);
    for (const auto& [name, error] : kErrors) {
        if (text == name) {
            out = error;
            return true;
        }
    }
    return false;
}

namespace {

// How a cell's value text is read, picked from its t attribute by cell_type; a missing or unknown
// t means number.
enum class CellType : std::uint8_t { number, shared, text, inline_text, boolean, error, date };

// Parser state for one sheet part. next_row and next_col give the position of a row or cell
// without an r attribute; error is set by a handler before it stops the parse, since
// XmlPart::parse reports a stop as success.
struct SheetState {
    const SharedStrings* strings;
    SheetBuilder* out;
    XmlPart* xml;
    std::string error;
    std::string value;
    std::uint32_t next_row = 0;
    std::uint32_t row = 0;
    std::uint32_t next_col = 0;
    std::uint32_t col = 0;
    CellType type = CellType::number;
    bool in_sheet_data = false;
    bool in_cell = false;
    bool in_v = false;
    bool in_is = false;
    bool in_t = false;
    bool has_value = false;
    int phonetic_depth = 0;
};

CellType cell_type(const char* t) {
    if (t == nullptr) return CellType::number;
    std::string_view v(t);
    if (v == "s") return CellType::shared;
    if (v == "str") return CellType::text;
    if (v == "inlineStr") return CellType::inline_text;
    if (v == "b") return CellType::boolean;
    if (v == "e") return CellType::error;
    if (v == "d") return CellType::date;
    return CellType::number;
}

// Elements before sheetData are ignored. Inside it a row sets the row, a c resets the per-cell
// state, and v, is, rPh and t are tracked only within a cell.
void XMLCALL sheet_start(void* data, const char* name, const char** attrs) {
    auto* s = static_cast<SheetState*>(data);
    std::string_view n = local_name(name);
    if (!s->in_sheet_data) {
        if (n == "sheetData") s->in_sheet_data = true;
        return;
    }
    if (n == "row") {
        const char* r = find_attribute(attrs, "r");
        std::uint32_t row = s->next_row;
        // A row without r takes the one after the previous row; an invalid r ends the parse with
        // error set.
        if (r != nullptr && !parse_row_number(r, row)) {
            s->error = std::string("the row number \"") + r + "\" is not valid";
            s->xml->stop();
            return;
        }
        s->row = row;
        s->next_row = row + 1;
        s->next_col = 0;
    } else if (n == "c") {
        s->in_cell = true;
        s->has_value = false;
        s->value.clear();
        // A cell without r takes the column after the previous cell of the row; with r, both row
        // and column come from the reference and override the row element's.
        s->col = s->next_col;
        s->type = CellType::number;
        for (int i = 0; attrs[i] != nullptr; i += 2) {
            std::string_view a = local_name(attrs[i]);
            if (a == "r") {
                std::uint32_t col = 0, row = 0;
                if (!parse_reference(attrs[i + 1], col, row)) {
                    s->error =
                        std::string("the cell reference \"") + attrs[i + 1] + "\" is not valid";
                    s->xml->stop();
                    return;
                }
                s->col = col;
                s->row = row;
            } else if (a == "t") {
                s->type = cell_type(attrs[i + 1]);
            }
        }
    } else if (s->in_cell) {
        if (n == "v") {
            s->in_v = true;
            // has_value marks that a value element appeared; without one the cell is placed empty
            // whatever its t says.
            s->has_value = true;
        } else if (n == "is") {
            s->in_is = true;
            s->has_value = true;
        } else if (n == "rPh") {
            ++s->phonetic_depth;
        } else if (n == "t" && s->in_is && s->phonetic_depth == 0) {
            s->in_t = true;
        }
    }
}

// The text a shared-string cell names; false for any other cell and for an index past the table.
bool shared_string(const SheetState& s, TextRef& out) {
    // The index is the trimmed value read as a decimal number; it must fill the text and be below
    // the table's size.
    if (!s.has_value || s.type != CellType::shared || s.strings == nullptr) return false;
    std::uint64_t index = 0;
    std::string_view v = strip_ascii_space(s.value);
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), index);
    if (ec != std::errc() || end != v.data() + v.size() || index >= s.strings->size()) {
        return false;
    }
    out = (*s.strings)[index];
    return true;
}

// Numbers that do not parse are kept as text unless blank, so "12a" stays text and " " gives an
// empty cell.
Cell make_cell(SheetState& s) {
    if (!s.has_value) return Cell{};
    switch (s.type) {
        case CellType::number: {
            double v = 0;
            if (parse_double(s.value, v)) return number_cell(v);
            return strip_ascii_space(s.value).empty() ? Cell{} : text_cell(s.value);
        }
        case CellType::shared:
            return Cell{};  // a shared string is placed by its reference (shared_string)
        case CellType::text:
        case CellType::inline_text:
            // Only inline and formula texts are unescaped here; shared texts were unescaped when
            // the table was read.
            decode_ooxml_escapes(s.value);
            return text_cell(s.value);
        case CellType::boolean: {
            std::string_view v = strip_ascii_space(s.value);
            // Booleans take 1/0 and true/false; anything else non-blank is kept as its text.
            if (v == "1" || v == "true") return boolean_cell(true);
            if (v == "0" || v == "false") return boolean_cell(false);
            return v.empty() ? Cell{} : text_cell(v);
        }
        case CellType::error: {
            CellError e;
            if (error_from_text(s.value, e)) return error_cell(e);
            // An unknown error text is kept as text rather than dropped.
            return text_cell(s.value);
        }
        case CellType::date:
            // A date cell keeps its trimmed ISO text, marked iso_date_time, rather than becoming a
            // number.
            return strip_ascii_space(s.value).empty()
                       ? Cell{}
                       : text_cell(strip_ascii_space(s.value), CellKind::iso_date_time);
    }
    return Cell{};
}

void XMLCALL sheet_end(void* data, const char* name) {
    auto* s = static_cast<SheetState*>(data);
    if (!s->in_sheet_data) return;
    std::string_view n = local_name(name);
    // Closing a c places the cell: by reference when shared_string finds its text, otherwise as
    // make_cell builds it, which for a shared cell with a bad index is an empty cell.
    if (n == "c" && s->in_cell) {
        // Every cell flag and the phonetic depth are cleared here so that an element left open
        // inside one cell cannot carry into the next.
        s->in_cell = s->in_v = s->in_is = s->in_t = false;
        s->phonetic_depth = 0;
        TextRef shared;
        const bool placed = shared_string(*s, shared) ? s->out->add_ref(s->row, s->col, shared)
                                                      : s->out->add(s->row, s->col, make_cell(*s));
        if (!placed) {
            s->error = s->out->failure_text();
            s->xml->stop();
            return;
        }
        // Only a placed cell moves next_col, so an unnumbered cell after C5 goes to D5.
        s->next_col = s->col + 1;
    } else if (n == "v") {
        s->in_v = false;
    } else if (n == "is") {
        s->in_is = false;
    } else if (n == "t") {
        s->in_t = false;
    } else if (n == "rPh") {
        // The guard keeps a stray closing rPh from driving the depth below zero.
        if (s->phonetic_depth > 0) --s->phonetic_depth;
    } else if (n == "sheetData") {
        // Closing sheetData ends cell handling; anything after it is ignored by both handlers.
        s->in_sheet_data = false;
    }
}

void XMLCALL sheet_chars(void* data, const char* text, int len) {
    auto* s = static_cast<SheetState*>(data);
    if (s->in_v || s->in_t) s->value.append(text, static_cast<std::size_t>(len));
}

// Names and ids are pushed in pairs, empty when missing, so index i of one matches index i of the
// other and, after load, of parts_.
struct WorkbookState {
    std::vector<std::string> names;
    std::vector<std::string> ids;
};

void XMLCALL workbook_start(void* data, const char* name, const char** attrs) {
    auto* s = static_cast<WorkbookState*>(data);
    if (local_name(name) != "sheet") return;
    const char* sheet_name = nullptr;
    const char* id = nullptr;
    for (int i = 0; attrs[i] != nullptr; i += 2) {
        // The relationship id is r:id, apart from the unprefixed sheetId.
        std::string_view qualified(attrs[i]);
        if (qualified == "name") {
            sheet_name = attrs[i + 1];
        } else if (qualified.find(':') != std::string_view::npos && local_name(attrs[i]) == "id") {
            id = attrs[i + 1];
        }
    }
    s->names.emplace_back(sheet_name ? sheet_name : "");
    s->ids.emplace_back(id ? id : "");
}

class XlsxReader final : public WorkbookReader {
public:
    explicit XlsxReader(ZipArchive zip) : zip_(std::move(zip)) {}

    // Refuses a package whose main part ends in .bin, then reads the relationships and the sheet
    // list and maps each sheet's id to its part.
    Result<void> load() {
        workbook_part_ = main_part(zip_, "xl/workbook.xml");
        if (workbook_part_.size() >= 4 &&
            workbook_part_.compare(workbook_part_.size() - 4, 4, ".bin") == 0) {
            return fail("the package is a binary workbook, not an Open XML one");
        }
        if (!zip_.contains(workbook_part_)) {
            return fail("the package holds no workbook part (" + workbook_part_ + ")");
        }
        auto rels = read_relationships(zip_, workbook_part_);
        if (!rels.ok()) return std::move(rels).take_error();
        WorkbookState state;
        XmlPart xml;
        XML_SetUserData(xml.parser(), &state);
        XML_SetStartElementHandler(xml.parser(), workbook_start);
        auto parsed = xml.parse(zip_, workbook_part_);
        if (!parsed.ok()) return parsed;
        names_ = std::move(state.names);
        // rels_ takes its final vector before targets_by_id, whose views point into it; parts_
        // keeps those views, so rels_ must not change afterwards.
        rels_ = std::move(rels.value());
        const auto targets = targets_by_id(rels_);
        parts_.reserve(state.ids.size());
        for (const auto& id : state.ids) {
            const auto found = targets.find(id);
            parts_.push_back(found == targets.end() ? std::string_view() : found->second);
        }
        for (const auto& rel : rels_) {
            if (relationship_is(rel.type, "sharedStrings")) strings_part_ = rel.target;
        }
        // With no sharedStrings relationship the table is looked for beside the workbook part: for
        // xl/workbook.xml that is xl/sharedStrings.xml.
        if (strings_part_.empty()) {
            std::string guess = resolve_part(workbook_part_, "sharedStrings.xml");
            if (zip_.contains(guess)) strings_part_ = guess;
        }
        return {};
    }

    const std::vector<std::string>& sheet_names() const override { return names_; }

    Result<void> read_sheet(std::size_t index, SheetBuilder& out) override {
        const std::string part(index < parts_.size() ? parts_[index] : std::string_view());
        if (part.empty() || !zip_.contains(part)) {
            return fail(std::string(kPrefix) + "the sheet's part is missing");
        }
        // The table is read into this sheet's store, so it is read again for each sheet.
        SharedStrings strings;
        // Without a shared-strings part, strings stays empty and every shared cell is placed
        // empty.
        if (!strings_part_.empty() && zip_.contains(strings_part_)) {
            XmlPart xml;
            SstState state{&strings, &out, &xml, {}};
            XML_SetUserData(xml.parser(), &state);
            XML_SetElementHandler(xml.parser(), sst_start, sst_end);
            XML_SetCharacterDataHandler(xml.parser(), sst_chars);
            auto parsed = xml.parse(zip_, strings_part_);
            // full is checked before the parse result, since a stop from sst_end leaves parse
            // reporting success.
            if (state.full) return fail(kPrefix + out.failure_text());
            if (!parsed.ok()) return fail(kPrefix + parsed.error());
        }
        XmlPart xml;
        SheetState state;
        state.strings = &strings;
        state.out = &out;
        state.xml = &xml;
        XML_SetUserData(xml.parser(), &state);
        XML_SetElementHandler(xml.parser(), sheet_start, sheet_end);
        XML_SetCharacterDataHandler(xml.parser(), sheet_chars);
        auto parsed = xml.parse(zip_, part);
        // Likewise a handler's error comes first, because the parse it stopped returns success.
        if (!state.error.empty()) return fail(kPrefix + state.error);
        if (!parsed.ok()) return fail(kPrefix + parsed.error());
        return {};
    }

private:
    ZipArchive zip_;
    std::string workbook_part_;
    std::string strings_part_;
    std::vector<std::string> names_;
    std::vector<Relationship> rels_;
    std::vector<std::string_view> parts_;  // each sheet's part, in rels_
};

}  // namespace

Result<std::unique_ptr<WorkbookReader>> open_xlsx(std::string_view bytes,
                                                  const ReadLimits& limits) {
    return open_zip_workbook<XlsxReader>(bytes, limits, kPrefix);
}

Result<std::unique_ptr<WorkbookReader>> open_xlsx_file(const std::string& path,
                                                       const ReadLimits& limits) {
    // The path is opened by ZipArchive::open_file with limits.max_member_bytes as its cap on each
    // member's inflated size.
    return open_zip_workbook<XlsxReader>(ZipArchive::open_file(path, limits.max_member_bytes),
                                         kPrefix);
}

}  // namespace zt
