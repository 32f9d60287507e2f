// OpenDocument spreadsheets (.ods): content.xml holds every table. Repeated rows and columns
// that hold no value only move the position; a repeated value is one text its cells share.

#include <algorithm>
#include <charconv>

#include "common/workbook_reader.hpp"
#include "common/workbook_zip.hpp"

namespace zt {

namespace {

// Each failure from read_sheet starts with this prefix.
constexpr const char* kPrefix = "Ods error: ";

// Element and attribute names are compared as the namespace URI, one space, then the local name,
// so the parser must hand names over in exactly that form for any of these to match.
#define ZT_ODS_NS(ns, local) "urn:oasis:names:tc:opendocument:xmlns:" ns " " local
constexpr std::string_view kTable = ZT_ODS_NS("table:1.0", "table");
constexpr std::string_view kTableName = ZT_ODS_NS("table:1.0", "name");
constexpr std::string_view kRow = ZT_ODS_NS("table:1.0", "table-row");
constexpr std::string_view kCell = ZT_ODS_NS("table:1.0", "table-cell");
constexpr std::string_view kCoveredCell = ZT_ODS_NS("table:1.0", "covered-table-cell");
constexpr std::string_view kRowsRepeated = ZT_ODS_NS("table:1.0", "number-rows-repeated");
constexpr std::string_view kColumnsRepeated = ZT_ODS_NS("table:1.0", "number-columns-repeated");
constexpr std::string_view kValueType = ZT_ODS_NS("office:1.0", "value-type");
constexpr std::string_view kValue = ZT_ODS_NS("office:1.0", "value");
constexpr std::string_view kDateValue = ZT_ODS_NS("office:1.0", "date-value");
constexpr std::string_view kTimeValue = ZT_ODS_NS("office:1.0", "time-value");
constexpr std::string_view kBooleanValue = ZT_ODS_NS("office:1.0", "boolean-value");
constexpr std::string_view kStringValue = ZT_ODS_NS("office:1.0", "string-value");
constexpr std::string_view kAnnotation = ZT_ODS_NS("office:1.0", "annotation");
constexpr std::string_view kParagraph = ZT_ODS_NS("text:1.0", "p");
constexpr std::string_view kSpace = ZT_ODS_NS("text:1.0", "s");
constexpr std::string_view kSpaceCount = ZT_ODS_NS("text:1.0", "c");
constexpr std::string_view kTab = ZT_ODS_NS("text:1.0", "tab");
constexpr std::string_view kLineBreak = ZT_ODS_NS("text:1.0", "line-break");
#undef ZT_ODS_NS
// Checked before office:value-type when a cell starts; the value "error" there makes an error cell
// whose text is read from its paragraphs.
constexpr std::string_view kCalcValueType =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0 value-type";

// A run of spaces longer than any cell shows is cut; it only feeds trimming.
constexpr std::uint64_t kMaxSpaceRun = 1 << 16;

// attrs is a null-terminated array of name/value pairs; answers the value of the first pair whose
// name matches, or null when none does.
const char* attribute(const char** attrs, std::string_view name) {
    for (int i = 0; attrs[i] != nullptr; i += 2) {
        if (name == attrs[i]) return attrs[i + 1];
    }
    return nullptr;
}

// A missing, unparsable, overflowing or zero count reads as 1, so a repeat never skips a row or
// column. Trailing text after the digits is ignored: "3x" gives 3.
std::uint64_t count_attribute(const char** attrs, std::string_view name) {
    const char* v = attribute(attrs, name);
    if (v == nullptr) return 1;
    std::string_view t(v);
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || n == 0) return 1;
    return n;
}

// "YYYY-MM-DD" with an optional "THH:MM:SS[.fraction]" as days since 1899-12-30.
bool date_serial(std::string_view t, double& serial) {
    // Reads exactly `digits` digits and consumes them; fewer characters or a non-digit among them
    // fails.
    auto number = [&](std::size_t digits, unsigned& out) {
        if (t.size() < digits) return false;
        auto [end, ec] = std::from_chars(t.data(), t.data() + digits, out);
        if (ec != std::errc() || end != t.data() + digits) return false;
        t.remove_prefix(digits);
        return true;
    };
    auto separator = [&](char c) {
        if (t.empty() || t.front() != c) return false;
        t.remove_prefix(1);
        return true;
    };
    unsigned y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    // The day is checked only against 1..31, not against the month.
    if (!number(4, y) || !separator('-') || !number(2, m) || !separator('-') || !number(2, d) ||
        m < 1 || m > 12 || d < 1 || d > 31) {
        return false;
    }
    double fraction = 0;
    // With a time part, for example "1900-01-01T12:00:00", the day gives 2 and the time 0.5, so
    // serial is 2.5.
    if (!t.empty()) {
        if (!separator('T') || !number(2, hh) || !separator(':') || !number(2, mm) ||
            !separator(':') || !number(2, ss)) {
            return false;
        }
        double sub = 0;
        // A fraction such as ".25" is parsed as a double and added as seconds. Any other suffix, a
        // zone for instance, fails and leaves the cell as ISO text.
        if (!t.empty() && t.front() == '.') {
            std::string_view digits = t;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), sub);
            if (ec != std::errc() || end != digits.data() + digits.size()) return false;
            t = {};
        }
        if (!t.empty()) return false;
        fraction = (hh * 3600.0 + mm * 60.0 + ss + sub) / 86400.0;
    }
    serial =
        static_cast<double>(days_from_civil(y, m, d) - days_from_civil(1899, 12, 30)) + fraction;
    return true;
}

enum class ValueType { none, number, date, time, boolean, string, error };

// The state shared by the expat callbacks of one parse. row and col are the next sheet position
// and stay 64-bit because repeat counts may be huge. Both are capped at UINT64_MAX / 2, so adding
// a repeat count to them never wraps.
struct OdsState {
    XmlPart* xml = nullptr;
    std::vector<std::string>* names = nullptr;
    SheetBuilder* out = nullptr;  // null while only the names are wanted
    std::size_t target = 0;
    std::string error;

    int table_depth = 0;
    bool active = false;
    std::uint64_t row = 0;
    std::uint64_t rows_repeated = 1;
    bool row_has_values = false;
    std::uint64_t col = 0;

    bool in_cell = false;
    std::uint64_t cols_repeated = 1;
    ValueType type = ValueType::none;
    std::string value;  // the value attribute, or the cell's text
    bool collect_text = false;
    int paragraphs = 0;
    int paragraph_depth = 0;  // text counts only inside a paragraph, not the blanks between
    int annotation_depth = 0;
};

// Only the first failure is kept. The parser is asked to stop, so later callbacks add nothing.
void fail_with(OdsState& s, std::string text) {
    if (s.error.empty()) s.error = std::move(text);
    s.xml->stop();
}

// Adds to the cell's text, within the sheet's text budget: a space run of a few bytes in the file
// can stand for thousands of blanks.
void append_value(OdsState& s, std::size_t count, char c) {
    // The room left is max minus the current size, clamped so it never goes below zero. With a max
    // of 100, a current size of 98 and a run of 5, 5 > 2 fails.
    if (count > s.out->max_text_bytes() - std::min(s.value.size(), s.out->max_text_bytes())) {
        s.out->exceed_text_budget();
        fail_with(s, s.out->failure_text());
        return;
    }
    s.value.append(count, c);
}

// Clears every per-cell field so nothing leaks from the previous cell. A cell without
// office:value-type stays empty even if it has text, because that check returns before the calcext
// error check.
void start_cell(OdsState& s, const char** attrs) {
    s.in_cell = true;
    s.cols_repeated = count_attribute(attrs, kColumnsRepeated);
    s.type = ValueType::none;
    s.value.clear();
    s.collect_text = false;
    s.paragraphs = 0;
    s.paragraph_depth = 0;
    s.annotation_depth = 0;
    const char* calc_type = attribute(attrs, kCalcValueType);
    const char* type = attribute(attrs, kValueType);
    if (type == nullptr) return;
    std::string_view t(type);
    if (calc_type != nullptr && std::string_view(calc_type) == "error") {
        s.type = ValueType::error;
        s.collect_text = true;
        return;
    }
    auto take = [&](std::string_view name) {
        const char* v = attribute(attrs, name);
        if (v != nullptr) s.value = v;
        return v != nullptr;
    };
    // Percentages and currency are read as plain numbers from office:value; their shown text is
    // not collected.
    if (t == "float" || t == "percentage" || t == "currency") {
        s.type = ValueType::number;
        take(kValue);
    } else if (t == "date") {
        s.type = ValueType::date;
        take(kDateValue);
    } else if (t == "time") {
        s.type = ValueType::time;
        take(kTimeValue);
    } else if (t == "boolean") {
        s.type = ValueType::boolean;
        take(kBooleanValue);
    } else if (t == "string") {
        s.type = ValueType::string;
        // The string-value attribute wins over the paragraphs; text is gathered only when it is
        // absent.
        s.collect_text = !take(kStringValue);
    }
}

// Turns the cell's type and collected value into a Cell. A value that cannot be parsed as its type
// gives an empty cell, except for dates and errors, which fall back to text.
Cell cell_value(OdsState& s) {
    switch (s.type) {
        case ValueType::none:
            return Cell{};
        case ValueType::number: {
            double v = 0;
            std::string_view t = s.value;
            // The whole value must parse; "1.5x" makes the cell empty rather than 1.5.
            auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            if (ec != std::errc() || end != t.data() + t.size()) return Cell{};
            return number_cell(v);
        }
        case ValueType::date: {
            double serial = 0;
            if (date_serial(s.value, serial)) return date_time_cell(serial);
            // A date that date_serial rejects is kept as ISO date-time text when it is not empty.
            return s.value.empty() ? Cell{} : text_cell(s.value, CellKind::iso_date_time);
        }
        case ValueType::time:
            return s.value.empty() ? Cell{} : text_cell(s.value, CellKind::iso_duration);
        case ValueType::boolean:
            if (s.value == "true") return boolean_cell(true);
            if (s.value == "false") return boolean_cell(false);
            return Cell{};
        case ValueType::string:
            return text_cell(s.value);
        case ValueType::error: {
            CellError e;
            if (error_from_text(s.value, e)) return error_cell(e);
            return text_cell(s.value);
        }
    }
    return Cell{};
}

// Empty cells only advance the column. That is why an empty repeated run may stretch past the
// column limit without failing.
void end_cell(OdsState& s) {
    s.in_cell = false;
    Cell cell = cell_value(s);
    if (cell.kind != CellKind::empty) {
        if (s.row >= kMaxSheetRows || s.col + s.cols_repeated > kMaxSheetColumns) {
            fail_with(s, "a cell lies outside the sheet's bounds");
            return;
        }
        // A repeated cell is one text placed in each of its columns.
        TextRef text;
        // The text is stored once and referenced by each repeated column, so a repeat of 1000
        // costs one text.
        if (!s.out->store_cell(cell, text)) {
            fail_with(s, s.out->failure_text());
            return;
        }
        for (std::uint64_t k = 0; k < s.cols_repeated; ++k) {
            if (!s.out->add_ref(static_cast<std::uint32_t>(s.row),
                                static_cast<std::uint32_t>(s.col + k), text)) {
                fail_with(s, s.out->failure_text());
                return;
            }
        }
        s.row_has_values = true;
    }
    s.col = std::min<std::uint64_t>(s.col + s.cols_repeated, UINT64_MAX / 2);
}

void XMLCALL ods_start(void* data, const char* name, const char** attrs) {
    auto* s = static_cast<OdsState*>(data);
    std::string_view n(name);
    // Only top-level tables name sheets, and every one is recorded even when only names are
    // wanted. A table's index therefore means the same table in load and in read_sheet.
    if (n == kTable) {
        if (++s->table_depth == 1) {
            const char* table_name = attribute(attrs, kTableName);
            s->names->emplace_back(table_name ? table_name : "");
            // Nested tables (table_depth > 1) never set active, so their rows and cells are
            // skipped.
            s->active = s->out != nullptr && s->names->size() - 1 == s->target;
            s->row = 0;
        }
        return;
    }
    if (!s->active || s->table_depth != 1) return;
    // Inside a cell, elements only shape its text. Annotations are skipped through a depth count,
    // and paragraphs after the first are joined with '\n'.
    if (s->in_cell) {
        if (n == kAnnotation) {
            ++s->annotation_depth;
        } else if (s->collect_text && s->annotation_depth == 0) {
            if (n == kParagraph) {
                if (s->paragraphs++ > 0) append_value(*s, 1, '\n');
                ++s->paragraph_depth;
            } else if (n == kSpace) {
                append_value(*s, std::min(count_attribute(attrs, kSpaceCount), kMaxSpaceRun), ' ');
            } else if (n == kTab) {
                append_value(*s, 1, '\t');
            } else if (n == kLineBreak) {
                append_value(*s, 1, '\n');
            }
        }
        return;
    }
    // Row and cell starts are looked at only outside a cell.
    if (n == kRow) {
        s->rows_repeated = count_attribute(attrs, kRowsRepeated);
        s->row_has_values = false;
        s->col = 0;
    } else if (n == kCell || n == kCoveredCell) {
        start_cell(*s, attrs);
    }
}

void XMLCALL ods_end(void* data, const char* name) {
    auto* s = static_cast<OdsState*>(data);
    std::string_view n(name);
    if (n == kTable) {
        // Stopping here ends the parse right after the wanted table.
        if (s->table_depth-- == 1 && s->active) {
            s->active = false;
            s->xml->stop();  // the wanted table is read; the rest of the file adds nothing
        }
        return;
    }
    if (!s->active || s->table_depth != 1) return;
    if (s->in_cell) {
        if (n == kAnnotation) {
            --s->annotation_depth;
        } else if (n == kParagraph && s->annotation_depth == 0) {
            if (s->paragraph_depth > 0) --s->paragraph_depth;
        } else if (n == kCell || n == kCoveredCell) {
            end_cell(*s);
        }
        return;
    }
    // An empty repeated row only moves the row. A row with values is copied below: row 3 repeated
    // 4 times fills rows 4 to 6, and the next row is 7.
    if (n == kRow) {
        if (s->row_has_values && s->rows_repeated > 1 &&
            !s->out->repeat_row(static_cast<std::uint32_t>(s->row), s->rows_repeated - 1)) {
            fail_with(*s, s->out->failure_text());
            return;
        }
        s->row = std::min<std::uint64_t>(s->row + s->rows_repeated, UINT64_MAX / 2);
    }
}

void XMLCALL ods_chars(void* data, const char* text, int len) {
    auto* s = static_cast<OdsState*>(data);
    // in_cell is set only while active, and active needs a builder, so out is not null here. The
    // budget is checked after the append, so value may pass the limit by one chunk before failing.
    if (s->in_cell && s->collect_text && s->annotation_depth == 0 && s->paragraph_depth > 0) {
        s->value.append(text, static_cast<std::size_t>(len));
        if (s->value.size() > s->out->max_text_bytes()) {
            s->out->exceed_text_budget();
            fail_with(*s, s->out->failure_text());
        }
    }
}

// load parses content.xml once without a builder to list the sheet names. Each read_sheet parses
// it again from the start and stops after the wanted table.
class OdsReader final : public WorkbookReader {
public:
    explicit OdsReader(ZipArchive zip) : zip_(std::move(zip)) {}

    Result<void> load() {
        if (!zip_.contains("content.xml")) return fail("the package holds no content.xml");
        names_.clear();
        return parse(nullptr, 0);
    }

    const std::vector<std::string>& sheet_names() const override { return names_; }

    Result<void> read_sheet(std::size_t index, SheetBuilder& out) override {
        // The swaps let parse fill an empty list, so no name is added twice. The list from load is
        // then restored and the fresh one dropped.
        std::vector<std::string> names;
        std::swap(names, names_);
        auto parsed = parse(&out, index);
        std::swap(names, names_);
        if (!parsed.ok()) return fail(kPrefix + parsed.error());
        return {};
    }

private:
    // Builds a new parser and state for every call. The state lives on this stack frame, so the
    // handlers' pointer to it is valid only during xml.parse.
    Result<void> parse(SheetBuilder* out, std::size_t target) {
        XmlPart xml(true);
        OdsState state;
        state.xml = &xml;
        state.names = &names_;
        state.out = out;
        state.target = target;
        XML_SetUserData(xml.parser(), &state);
        XML_SetElementHandler(xml.parser(), ods_start, ods_end);
        XML_SetCharacterDataHandler(xml.parser(), ods_chars);
        auto parsed = xml.parse(zip_, "content.xml");
        // A failure recorded by a handler takes precedence over what xml.parse answers.
        if (!state.error.empty()) return fail(state.error);
        return parsed;
    }

    ZipArchive zip_;
    std::vector<std::string> names_;
};

}  // namespace

Result<std::unique_ptr<WorkbookReader>> open_ods(std::string_view bytes, const ReadLimits& limits) {
    return open_zip_workbook<OdsReader>(bytes, limits, kPrefix);
}

// Of limits, only max_member_bytes is used here. The cell and text budgets come with the
// SheetBuilder given to read_sheet.
Result<std::unique_ptr<WorkbookReader>> open_ods_file(const std::string& path,
                                                      const ReadLimits& limits) {
    return open_zip_workbook<OdsReader>(ZipArchive::open_file(path, limits.max_member_bytes),
                                        kPrefix);
}

}  // namespace zt
