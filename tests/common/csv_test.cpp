#include "common/csv.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/csv_blocks.hpp"
#include "common/text.hpp"

namespace zt {
namespace {

// One answer of the reader: a record's fields, or the failure text.
struct Read {
    std::vector<std::string> fields;
    std::string error;
    std::uint64_t line = 0;
    std::uint64_t byte = 0;

    bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Read& r) {
    out << "{line " << r.line << ", byte " << r.byte << (r.error.empty() ? "" : ", error ")
        << r.error << ", [";
    for (const auto& f : r.fields) out << '<' << f << '>';
    return out << "]}";
}

Read rec(std::vector<std::string> fields, std::uint64_t line = 0, std::uint64_t byte = 0) {
    return Read{std::move(fields), "", line, byte};
}

std::vector<Read> drain(CsvReader& reader, bool with_positions) {
    std::vector<Read> out;
    CsvRecord record;
    for (int guard = 0; guard < 100000; ++guard) {
        const Result<bool> got = reader.next(record);
        Read r;
        if (with_positions) {
            r.line = record.position.line;
            r.byte = record.position.byte;
        }
        if (!got.ok()) {
            r.error = got.error();
        } else if (!got.value()) {
            break;
        } else {
            r.fields.assign(record.fields.begin(), record.fields.end());
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::filesystem::path scratch_file(const std::string& name, std::string_view bytes) {
    const auto dir = std::filesystem::path(ZT_BINARY_DIR) / "test-scratch" / "csv";
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// One record by the reading rules, from `start`: its fields, where it ends, whether a quoted
// field ran past a line end and whether a quote was read as text.
struct RuleRecord {
    std::vector<std::string> fields;
    std::size_t end = 0;  // just past the record's last byte
    char terminator = 0;
    bool crossed = false;
    bool quotes_as_text = false;
    bool wrapped = false;
};

RuleRecord rule_record(std::string_view in, std::size_t start, char d, std::size_t header,
                       bool across_lines, bool wrapped) {
    const auto is_break = [](char c) { return c == '\r' || c == '\n'; };
    const auto ends_field = [&](std::size_t at) {
        return at == in.size() || in[at] == d || is_break(in[at]);
    };
    RuleRecord r;
    std::size_t i = start;
    for (;;) {
        std::string f;
        if (i < in.size() && in[i] == '"') {
            // The quoted reading: to a lone quote right before the delimiter, a line break or
            // the end.
            std::size_t k = i + 1;
            std::string value;
            bool closed = false;
            bool crossed = false;
            std::size_t delimiters = 0;
            std::size_t break_bytes = 0;
            bool delimiter_on_line = false;
            while (k < in.size()) {
                if (in[k] == '"') {
                    if (k + 1 < in.size() && in[k + 1] == '"') {
                        value += '"';
                        k += 2;
                        continue;
                    }
                    closed = ends_field(k + 1);
                    break;
                }
                if (in[k] == d) {
                    ++delimiters;
                    if (!crossed) delimiter_on_line = true;
                }
                if (is_break(in[k])) {
                    if (!across_lines || (header != 0 && ++break_bytes > 128)) break;
                    crossed = true;
                }
                // A row's worth of delimiters past a line end: rows taken in.
                if (crossed && header >= 2 && delimiters >= header - 1) break;
                value += in[k++];
            }
            if (closed) {
                f = value;
                i = k + 1;
                r.crossed = r.crossed || crossed;
            } else {
                r.quotes_as_text = true;
                std::optional<std::size_t> wrap;
                for (std::size_t w = i + 1;
                     wrapped && delimiter_on_line && w < in.size() && !is_break(in[w]); ++w) {
                    if (in[w] == '"' && ends_field(w + 1)) {
                        wrap = w;
                        break;
                    }
                }
                if (wrap) {
                    r.wrapped = true;
                    f = std::string(in.substr(i + 1, *wrap - i - 1));
                    i = *wrap + 1;
                } else {
                    while (i < in.size() && in[i] != d && !is_break(in[i])) f += in[i++];
                }
            }
        } else {
            while (i < in.size() && in[i] != d && !is_break(in[i])) f += in[i++];
        }
        r.fields.push_back(f);
        if (i == in.size()) break;
        if (in[i] == d) {
            ++i;
            continue;
        }
        r.terminator = in[i];
        break;
    }
    r.end = i;
    return r;
}

// The reading rules written out byte by byte, as plainly as possible, to check the reader's
// faster paths against.
std::vector<Read> reference_read(std::string_view in, char d) {
    std::vector<Read> out;
    std::size_t i = in.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::uint64_t line = 1;
    bool pending_cr = false;
    std::size_t header = 0;  // the header row's fields, once read
    const auto is_break = [](char c) { return c == '\r' || c == '\n'; };
    for (;;) {
        while (i < in.size() && is_break(in[i])) {
            if (in[i] == '\r' || !pending_cr) ++line;
            pending_cr = in[i] == '\r';
            ++i;
        }
        if (i == in.size()) break;
        Read r;
        r.line = line;
        r.byte = i;
        const std::size_t start = i;
        RuleRecord got = rule_record(in, start, d, header, true, false);
        bool unclear = false;
        if (header != 0) {
            bool across_lines = true;
            if (got.crossed && got.fields.size() > header) {
                across_lines = false;
                got = rule_record(in, start, d, header, false, false);
            }
            if (got.quotes_as_text && got.fields.size() > header) {
                RuleRecord wrapped = rule_record(in, start, d, header, across_lines, true);
                if (!wrapped.wrapped || wrapped.fields.size() == header) {
                    got = wrapped;
                } else {
                    unclear = true;
                }
            }
        }
        if (header == 0) header = got.fields.size();
        r.fields = got.fields;
        i = got.terminator != 0 ? got.end + 1 : got.end;
        const std::string_view raw = in.substr(start, got.end - start);
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '\r' || (raw[k] == '\n' && (k == 0 || raw[k - 1] != '\r'))) ++line;
        }
        if (got.terminator != 0) ++line;
        pending_cr = got.terminator == '\r';
        if (!is_valid_utf8(raw)) {
            r.fields.clear();
            r.error = std::string(kCsvInvalidUtf8);
        } else if (unclear) {
            r.fields.clear();
            r.error = csv_unclear_quotes_text("file", r.line);
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Runs `body` once per block parser the processor has (the portable one always), and once with
// the byte-wise parser alone.
template <class Body>
void for_each_block_parser(Body body) {
    const bool wide = detail::csv_wide_blocks;
    for (const bool use_wide : {false, true}) {
        if (use_wide && !wide) continue;
        SCOPED_TRACE(use_wide ? "wide blocks" : "portable blocks");
        detail::csv_wide_blocks = use_wide;
        body();
    }
    detail::csv_wide_blocks = wide;
    SCOPED_TRACE("byte-wise alone");
    detail::csv_byte_wise_only = true;
    body();
    detail::csv_byte_wise_only = false;
}

// Reads `text` over memory and from a file with many chunk sizes; every way must give
// `expected`. Positions are compared when the expectation carries any.
void expect_records_once(std::string_view text, char delimiter, const std::vector<Read>& expected) {
    bool positions = false;
    for (const auto& r : expected) positions = positions || r.line != 0;
    {
        SCOPED_TRACE("in memory");
        CsvReader reader(text, CsvOptions{delimiter});
        EXPECT_EQ(drain(reader, positions), expected);
    }
    const auto path =
        scratch_file(::testing::UnitTest::GetInstance()->current_test_info()->name(), text);
    std::vector<std::size_t> chunks = {1, 2, 3, 4, 5, 7, 16, 17, 64, 4096, text.size() + 1};
    for (const std::size_t chunk : chunks) {
        SCOPED_TRACE("chunk size " + std::to_string(chunk));
        auto reader = open_csv_file(path.string(), CsvOptions{delimiter, chunk});
        ASSERT_TRUE(reader.ok()) << reader.error();
        EXPECT_EQ(drain(reader.value(), positions), expected);
    }
}

void expect_records(std::string_view text, char delimiter, const std::vector<Read>& expected) {
    for_each_block_parser([&] { expect_records_once(text, delimiter, expected); });
}

TEST(CsvReader, ByteOrderMarkSkippedOnlyAtTheStart) {
    expect_records("\xEF\xBB\xBFsku,qty\nA,1\n", ',',
                   {rec({"sku", "qty"}, 1, 3), rec({"A", "1"}, 2, 11)});
    expect_records(
        "sku\n\xEF\xBB\xBF"
        "A\n",
        ',',
        {rec({"sku"}), rec({"\xEF\xBB\xBF"
                            "A"})});
    expect_records("\xEF\xBB\xBF", ',', {});
    expect_records("\xEF\xBB", ',', {Read{{}, std::string(kCsvInvalidUtf8)}});
}

TEST(CsvReader, LineEndingsAndPositions) {
    expect_records("a\nb\rc\r\nd", ',',
                   {rec({"a"}, 1, 0), rec({"b"}, 2, 2), rec({"c"}, 3, 4), rec({"d"}, 4, 7)});
    // A line break inside quotes moves the line count on; CR LF counts once there too.
    expect_records("a\r\n\"x\r\ny\"\nb", ',',
                   {rec({"a"}, 1, 0), rec({"x\r\ny"}, 2, 3), rec({"b"}, 4, 10)});
}

TEST(CsvReader, EmptyLinesSkippedAndTrailingNewlineIgnored) {
    const std::vector<Read> two = {rec({"a", "b"}), rec({"c"})};
    expect_records("a,b\nc", ',', two);
    expect_records("a,b\nc\n", ',', two);
    expect_records("\n\na,b\n\n\r\n\rc\r\n\r\n", ',', two);
    expect_records("", ',', {});
    expect_records("\r\n\n\r", ',', {});
    // A line of blanks or of delimiters is a record.
    expect_records(" \n,\n\"\"\n", ',', {rec({" "}), rec({"", ""}), rec({""})});
}

TEST(CsvReader, QuotedDelimitersLineBreaksAndDoubledQuotes) {
    expect_records("\"x\ty\"\tz\n\"line1\nline2\"\tw\n", '\t',
                   {rec({"x\ty", "z"}), rec({"line1\nline2", "w"})});
    expect_records("\"a,b\",\"say \"\"hi\"\"\",\"\"\"\"\n", ',',
                   {rec({"a,b", "say \"hi\"", "\""})});
    expect_records("\"\",\"\"\n", ',', {rec({"", ""})});
    // Tab files: a comma is an ordinary byte.
    expect_records("a,b\tc\n", '\t', {rec({"a,b", "c"})});
}

TEST(CsvReader, LenientQuotes) {
    // A quote that does not open the field is literal.
    expect_records("ab\"c,d\"\n", ',', {rec({"ab\"c", "d\""})});
    expect_records(" \"a,b\"\n", ',', {rec({" \"a", "b\""})});
    // A quote that closes before other text opens no quoted field: the field is its bytes up to
    // the delimiter or line end, quotes and all.
    expect_records("\"ab\"cd,e\n\"ab\" ,e\n\"a\"b\"c\",d\n", ',',
                   {rec({"\"ab\"cd", "e"}), rec({"\"ab\" ", "e"}), rec({"\"a\"b\"c\"", "d"})});
    expect_records("\"x\"\"y\"z\"\n", ',', {rec({"\"x\"\"y\"z\""})});
    // Even where the quoted reading would have held a delimiter.
    expect_records("\"a,b\" c,d\n", ',', {rec({"\"a", "b\" c", "d"})});
}

// Titles as some exports write them, every quote as it stands, in a tab file of three columns.
TEST(CsvReader, QuotesThatOpenNoQuotedFieldAreText) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<Read> expected;
    };
    const std::string head = "id\tname\tqty\n";
    const std::vector<Case> cases = {
        {"closed before other text",
         head + "1\t\"Trendy\" Home 12\" x 18\" Pillow\t2\n2\tMug\t1\n",
         {rec({"id", "name", "qty"}, 1, 0),
          rec({"1", "\"Trendy\" Home 12\" x 18\" Pillow", "2"}, 2, 12),
          rec({"2", "Mug", "1"}, 3, 47)}},
        {"never closed, the last line",
         head + "1\t\"Premium Pillow 12x18\t2",
         {rec({"id", "name", "qty"}), rec({"1", "\"Premium Pillow 12x18", "2"})}},
        {"never closed",
         head + "1\t\"Premium Pillow 12x18\t2\n2\tMug\t1\n",
         {rec({"id", "name", "qty"}), rec({"1", "\"Premium Pillow 12x18", "2"}),
          rec({"2", "Mug", "1"})}},
        // The inch mark two lines on closes the quote before a tab, in the same column: the
        // rows between would become one field holding a row's worth of tabs.
        {"closed rows later in its own column",
         head + "1\t\"Premium Pillow\t2\n2\tMug\t1\n3\tCushion 16\"\t1\n",
         {rec({"id", "name", "qty"}), rec({"1", "\"Premium Pillow", "2"}), rec({"2", "Mug", "1"}),
          rec({"3", "Cushion 16\"", "1"})}},
        // Closed on the next line in an earlier column: the record would be longer than the
        // header.
        {"closed on the next line, longer than the header",
         head + "1\tA\t\"2\n3\"\tB\t1\n",
         {rec({"id", "name", "qty"}), rec({"1", "A", "\"2"}), rec({"3\"", "B", "1"})}},
        // A record longer than the header stays so: the quoted reading held no tab, so the
        // field can only be text.
        {"in a record longer than the header",
         head + "1\t\"Trendy\" Home\t2\textra\n",
         {rec({"id", "name", "qty"}), rec({"1", "\"Trendy\" Home", "2", "extra"})}},
        // Nor does a field run on over more than 128 line-break bytes (64 lines with CR LF).
        {"a quote never closed before many lines",
         head + "1\t\"a" + std::string(129, '\n') + "x\"\t2\n",
         {rec({"id", "name", "qty"}), rec({"1", "\"a"}), rec({"x\"", "2"})}},
        {"a quoted field of 128 line breaks",
         head + "1\t\"a" + std::string(128, '\n') + "x\"\t2\n",
         {rec({"id", "name", "qty"}), rec({"1", "a" + std::string(128, '\n') + "x", "2"})}},
        // A quoted line break that leaves the record as long as the header reads as today.
        {"a quoted line break",
         head + "1\t\"Pillow\n(Pack)\"\t2\n",
         {rec({"id", "name", "qty"}), rec({"1", "Pillow\n(Pack)", "2"})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_records(c.text, '\t', c.expected);
    }
}

// Every field quoted, inner quotes left as they are: a field that ends with the title's own
// inch mark and the wrapping quote takes in no line after it.
TEST(CsvReader, WrappedFieldsWithBareQuotesKeepTheirRows) {
    const std::string head = "\"type\",\"description\",\"total\"\r\n";
    expect_records(head + "\"Order\",\"Cushion 16\"\",\"846.00\"\r\n\"Order\",\"Mug\",\"1.00\"\r\n",
                   ',',
                   {rec({"type", "description", "total"}),
                    rec({"Order", "\"Cushion 16\"\"", "846.00"}), rec({"Order", "Mug", "1.00"})});
    expect_records(head + "\"Order\",\"Mug\",\"Cushion 16\"\"\r\n\"Order\",\"Mug\",\"1.00\"\r\n",
                   ',',
                   {rec({"type", "description", "total"}),
                    rec({"Order", "Mug", "\"Cushion 16\"\""}), rec({"Order", "Mug", "1.00"})});
    // Read as text, a comma in the title would make the record longer than the header: the
    // field runs to the quote that stands before a comma instead.
    expect_records(
        head + "\"Order\",\"Pillow, 12\" x 18\"\",\"846.00\"\r\n", ',',
        {rec({"type", "description", "total"}), rec({"Order", "Pillow, 12\" x 18\"", "846.00"})});
    // Where that does not give the header's length either, the record fails, naming its line,
    // and reading goes on after it.
    expect_records(head + "\"Order\",\"a, \"b\", c\",\"846.00\"\r\n\"Order\",\"Mug\",\"1.00\"\r\n",
                   ',',
                   {rec({"type", "description", "total"}, 1, 0),
                    Read{{}, csv_unclear_quotes_text("file", 2), 2, 30},
                    rec({"Order", "Mug", "1.00"}, 3, 60)});
    EXPECT_EQ(csv_unclear_quotes_text("transaction report", 7),
              "Line 7 of the transaction report has double quotes that leave its fields unclear: "
              "read as written, it has more fields than the header row. Export the report again.");
}

// Without a closing quote before the end of the input the quote is text; only a record past the
// byte limit while a quote is open fails, naming the line the quote opened on.
TEST(CsvReader, AQuoteNeverClosedIsText) {
    EXPECT_EQ(csv_unclosed_quote_text("orders report", 2),
              "The orders report has a double quote on line 2 that is never closed, so the rest "
              "of the file cannot be read. Export the report again.");
    struct Case {
        std::string text;
        std::vector<Read> expected;
    };
    const std::vector<Case> cases = {
        {"a,\"bc\nd,e\n\nf\n",
         {rec({"a", "\"bc"}, 1, 0), rec({"d", "e"}, 2, 6), rec({"f"}, 4, 11)}},
        // A doubled quote does not close the field; one at the very end opens nothing new.
        {"a,\"b\"\"", {rec({"a", "\"b\"\""}, 1, 0)}},
        {"\"", {rec({"\""}, 1, 0)}},
        {"h\nok\n\"bad\nrest\n",
         {rec({"h"}, 1, 0), rec({"ok"}, 2, 2), rec({"\"bad"}, 3, 5), rec({"rest"}, 4, 10)}},
        {"a\r\"b\rc", {rec({"a"}, 1, 0), rec({"\"b"}, 2, 2), rec({"c"}, 3, 5)}},
        // Still well-formed: a closing quote as the last byte, a quote inside a field.
        {"a,\"b\"", {rec({"a", "b"}, 1, 0)}},
        {"a,b\"", {rec({"a", "b\""}, 1, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        expect_records(c.text, ',', c.expected);
    }
}

// The quote opened near a block edge, the input ending there or just after, in both block
// parsers, over memory and from files in small chunks.
TEST(CsvReader, QuotesLeftOpenAtABlockEdgeAgreeWithTheRules) {
    const std::vector<std::string> tails = {"", "x", "\"\"", "\"\"y", "\n", "x\r\nz", "\t"};
    for_each_block_parser([&] {
        for (std::size_t length = 60; length <= 68; ++length) {
            for (const std::string& tail : tails) {
                for (const std::string& field : {std::string(","), std::string(",\"q\"\"")}) {
                    const std::string text = std::string(length, 'a') + field + "\"" + tail;
                    SCOPED_TRACE(::testing::PrintToString(text));
                    expect_records_once(text, ',', reference_read(text, ','));
                }
            }
        }
    });
}

TEST(CsvReader, FailuresNameTheInputAndCountLinesFromItsFirst) {
    const CsvOptions options{.name = "orders report", .first_line = 9, .max_record_bytes = 1 << 20};
    const std::string text = "h\n\"x\ny" + std::string(2 << 20, 'z');
    CsvReader reader(text, options);
    CsvRecord record;
    ASSERT_TRUE(reader.next(record).value());
    EXPECT_EQ(record.position.line, 9u);
    EXPECT_FALSE(reader.damaged());
    const Result<bool> bad = reader.next(record);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), csv_unclosed_quote_text("orders report", 10));
    EXPECT_TRUE(reader.damaged());
    EXPECT_FALSE(reader.next(record).value());
}

// A record beyond the limits is refused before it is held: by its bytes, or by its fields.
TEST(CsvReader, RecordsBeyondTheLimitsAreRefused) {
    constexpr std::size_t kMb = std::size_t{1} << 20;
    EXPECT_EQ(csv_record_too_long_text("orders report", 2),
              "Line 2 of the orders report is longer than 64 MB, which is too long to read. Export "
              "the report again.");
    EXPECT_EQ(csv_too_many_fields_text("ads report", 1),
              "Line 1 of the ads report has more than 1048576 fields, which is too many to read. "
              "Export the report again.");
    const std::string at_limit(kMb, 'x');
    struct Case {
        std::string name;
        std::string text;
        std::string error;  // empty: every record reads
    };
    const std::vector<Case> cases = {
        {"a line of exactly the limit", "h\n" + at_limit + "\nlast\n", ""},
        {"a line past it", "h\n" + at_limit + "y\nlast\n",
         csv_record_too_long_text("file", 2, kMb)},
        {"a line past it with no line feed", "h\n" + std::string(3 * kMb, 'x'),
         csv_record_too_long_text("file", 2, kMb)},
        {"a quote open past it", "h\n\"" + std::string(3 * kMb, 'q'),
         csv_unclosed_quote_text("file", 2)},
        {"the fields' limit", "h\n" + std::string(99, ',') + "\n", ""},
        {"one field more", "h\n" + std::string(100, ',') + "\n",
         csv_too_many_fields_text("file", 2, 100)},
        {"many more", "h\n" + std::string(5000, ',') + "\n",
         csv_too_many_fields_text("file", 2, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto check = [&](CsvReader& reader) {
            CsvRecord record;
            std::string error;
            for (;;) {
                const Result<bool> got = reader.next(record);
                if (!got.ok()) {
                    error = got.error();
                    break;
                }
                if (!*got) break;
            }
            EXPECT_EQ(error, c.error);
        };
        for_each_block_parser([&] {
            CsvOptions options{.max_record_bytes = kMb, .max_fields = 100};
            {
                SCOPED_TRACE("in memory");
                CsvReader reader(c.text, options);
                check(reader);
            }
            const auto path = scratch_file("limits.csv", c.text);
            for (const std::size_t chunk : {std::size_t{4096}, CsvOptions{}.chunk_size}) {
                SCOPED_TRACE(chunk);
                options.chunk_size = chunk;
                auto reader = open_csv_file(path.string(), options);
                ASSERT_TRUE(reader.ok());
                check(*reader);
            }
        });
    }
}

TEST(CsvReader, NoTrimmingAndAnyRecordLength) {
    expect_records("a,b,c\n1\n1,2,3,4,5\n,\n x , y \n", ',',
                   {rec({"a", "b", "c"}), rec({"1"}), rec({"1", "2", "3", "4", "5"}), rec({"", ""}),
                    rec({" x ", " y "})});
    expect_records("a,\nb,,\n", ',', {rec({"a", ""}), rec({"b", "", ""})});
    expect_records("a,", ',', {rec({"a", ""})});
}

TEST(CsvReader, InvalidUtf8FailsThatRecordOnly) {
    const std::string bad(kCsvInvalidUtf8);
    expect_records("h\n\xFF,x\n\"ok ₹\"\n", ',',
                   {rec({"h"}, 1, 0), Read{{}, bad, 2, 2}, rec({"ok ₹"}, 3, 6)});
    // Overlong form, surrogate, a sequence cut by the delimiter, one cut by the end of input.
    expect_records("\xC0\xAF\n\xED\xA0\x80\n\xE2\x82,\xAC\nfine\n\xE2\x82", ',',
                   {Read{{}, bad}, Read{{}, bad}, Read{{}, bad}, rec({"fine"}), Read{{}, bad}});
    // Inside a quoted field spanning lines the whole record fails and reading goes on after it.
    expect_records("\"a\n\xFF\nb\"\nc\n", ',', {Read{{}, bad, 1, 0}, rec({"c"}, 4, 8)});
}

TEST(CsvReader, AgreesWithTheRulesOnRandomInput) {
    // Pieces chosen to meet at block edges: quotes at and inside fields, escapes, both line
    // breaks, non-ASCII and invalid bytes, long runs.
    const std::vector<std::string> pieces = {"a",
                                             "b",
                                             ",",
                                             ",",
                                             "\t",
                                             "\"",
                                             "\"",
                                             "\"\"",
                                             "\n",
                                             "\r",
                                             "\r\n",
                                             " ",
                                             "é",
                                             "₹",
                                             "\xFF",
                                             "\xE2\x82",
                                             std::string(40, 'x'),
                                             std::string(70, 'y'),
                                             "\",\"",
                                             "\"\t\""};
    for_each_block_parser([&] {
        std::mt19937 random(20260801);
        for (int round = 0; round < 4000; ++round) {
            std::string text = round % 13 == 0 ? "\xEF\xBB\xBF" : "";
            const int count = static_cast<int>(random() % 60);
            for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
            const char delimiter = round % 2 == 0 ? ',' : '\t';
            SCOPED_TRACE(::testing::PrintToString(text));
            const std::vector<Read> expected = reference_read(text, delimiter);
            CsvReader reader(text, CsvOptions{delimiter});
            ASSERT_EQ(drain(reader, true), expected);
            if (round % 20 == 0) {
                const auto path = scratch_file("random.csv", text);
                for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
                    SCOPED_TRACE(chunk);
                    auto file_reader = open_csv_file(path.string(), CsvOptions{delimiter, chunk});
                    ASSERT_TRUE(file_reader.ok());
                    ASSERT_EQ(drain(file_reader.value(), true), expected);
                }
            }
        }
    });
}

// The block parser looks at 64 bytes at a time from each record's start: a quote in the last
// byte of a block belongs to the field's end only when a separator follows it in the next block.
TEST(CsvReader, QuotesOnEitherSideOfABlockEdgeAgreeWithTheRules) {
    const std::vector<std::string> prefixes = {"", "p,", "\"q\",", "\"a\"\"b\","};
    const std::vector<std::string> tails = {"x,b\n",     ",b\n",         "\r\nb", "\rb,c",
                                            "\"\"c,d\n", "\"\",\"e\"\n", " ",     ""};
    for_each_block_parser([&] {
        for (const std::string& prefix : prefixes) {
            for (std::size_t length = 58; length <= 70; ++length) {
                for (const std::string& tail : tails) {
                    const std::string text =
                        prefix + "\"" + std::string(length - prefix.size(), 'a') + "\"" + tail;
                    SCOPED_TRACE(::testing::PrintToString(text));
                    CsvReader reader(text, CsvOptions{','});
                    ASSERT_EQ(drain(reader, true), reference_read(text, ','));
                }
            }
        }
    });
}

// With `join_lines` a file reads as its lines joined with LF in memory: each CR before an LF
// and a last LF gone, also where a chunk ends between the CR and the LF.
TEST(CsvReader, JoinedLinesReadAsTheJoinedTextInMemory) {
    const auto joined = [](std::string_view in) {
        std::string out;
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
            out.push_back(in[i]);
        }
        if (out.ends_with('\n')) out.pop_back();
        return out;
    };
    const std::vector<std::string> pieces = {
        "a", ",", "\"", "\"\"", "\n", "\r", "\r\n", "\r\r\n", "é", "\xFF", std::string(70, 'y')};
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 40);
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::string in_memory = joined(text);
        CsvReader memory_reader{std::string_view(in_memory)};
        const std::vector<Read> expected = drain(memory_reader, false);
        const auto path = scratch_file("joined.csv", text);
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                        std::size_t{64}, std::size_t{1} << 16}) {
            SCOPED_TRACE(chunk);
            CsvOptions options{',', chunk};
            options.join_lines = true;
            auto reader = open_csv_file(path.string(), options);
            ASSERT_TRUE(reader.ok());
            ASSERT_EQ(drain(reader.value(), false), expected);
        }
    }
}

TEST(CsvReader, RecordNumbersCountFailedRecords) {
    CsvReader reader(std::string_view("a\n\xFF\nb\n"));
    CsvRecord record;
    ASSERT_TRUE(reader.next(record).value());
    EXPECT_EQ(record.position.record, 0u);
    EXPECT_FALSE(reader.next(record).ok());
    EXPECT_EQ(record.position.record, 1u);
    ASSERT_TRUE(reader.next(record).value());
    EXPECT_EQ(record.position.record, 2u);
    EXPECT_EQ(record[0], "b");
    EXPECT_FALSE(reader.next(record).value());
    EXPECT_FALSE(reader.next(record).value());
}

TEST(CsvReader, TenMegabyteLine) {
    const std::string big(10 * 1024 * 1024, 'x');
    const std::string quoted = "\"" + std::string(3 * 1024 * 1024, 'q') + ",\n\"";
    const std::string text = "h1,h2,h3\n" + big + "," + quoted + ",end\r\nlast\n";
    const auto path = scratch_file("ten-megabyte-line.csv", text);
    for (const std::size_t chunk : {std::size_t{4096}, CsvOptions{}.chunk_size}) {
        SCOPED_TRACE(chunk);
        auto reader = open_csv_file(path.string(), CsvOptions{',', chunk});
        ASSERT_TRUE(reader.ok());
        CsvRecord record;
        ASSERT_TRUE(reader->next(record).value());
        ASSERT_TRUE(reader->next(record).value());
        ASSERT_EQ(record.size(), 3u);
        EXPECT_EQ(record[0].size(), big.size());
        EXPECT_EQ(record[1].size(), quoted.size() - 2);
        EXPECT_EQ(record[1].substr(record[1].size() - 2), ",\n");
        EXPECT_EQ(record[2], "end");
        ASSERT_TRUE(reader->next(record).value());
        EXPECT_EQ(record[0], "last");
        EXPECT_EQ(record.position.line, 4u);
        EXPECT_FALSE(reader->next(record).value());
    }
}

TEST(CsvReader, OpenFailuresCarryTheSystemTextAndAFolderIsRefused) {
    const auto missing = std::filesystem::path(ZT_BINARY_DIR) / "test-scratch" / "no-such-file.csv";
    auto opened = open_csv_file(missing.string());
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "No such file or directory");

    const auto dir = std::filesystem::path(ZT_BINARY_DIR) / "test-scratch";
    std::filesystem::create_directories(dir);
    auto directory = open_csv_file(dir.string());
    ASSERT_FALSE(directory.ok());
    EXPECT_EQ(directory.error(), "it is not a regular file");
}

TEST(CsvReader, StreamsFromAnOpenFileAtItsPosition) {
    const auto path = scratch_file("open-file.csv", "skip me\na,b\n");
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, 8, SEEK_SET), 0);
    {
        CsvReader reader(file, CsvOptions{',', 3});
        CsvRecord record;
        ASSERT_TRUE(reader.next(record).value());
        EXPECT_EQ(record.fields, (std::vector<std::string_view>{"a", "b"}));
        EXPECT_FALSE(reader.next(record).value());
    }
    EXPECT_EQ(std::fclose(file), 0);  // the reader leaves a file it did not open to its owner
}

}  // namespace
}  // namespace zt
