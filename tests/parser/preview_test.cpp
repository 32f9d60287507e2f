// The two preview commands: rows, date range, dominant and busiest month, and their refusals.

#include "parser/preview.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "parser/report_kind.hpp"
#include "parser/report_refusals.hpp"
#include "parser/transactions_report.hpp"
#include "preview_files.hpp"

namespace zt {
namespace {

using testing::ScratchDir;

// Tab-separated header with the five columns whose absence the refusal cases report:
// amazon-order-id, purchase-date, order-status, sku, quantity.
const std::string kOrdersHeader = "amazon-order-id\tpurchase-date\torder-status\tsku\tquantity\n";
const std::string kTransactionsHeader =
    "\"date/time\",\"type\",\"order id\",\"product sales\",\"selling fees\",\"total\"\n";

// Builds an orders report with one row per date, each with its own order id counting up from
// 403-0000000-1000000. A date may be any text, including empty, so undated rows can be made.
std::string orders_file(const std::vector<std::string>& dates) {
    std::string out = kOrdersHeader;
    int n = 0;
    for (const std::string& date : dates) {
        out += "403-0000000-" + std::to_string(1000000 + n++) + "\t" + date + "\tShipped\tA\t1\n";
    }
    return out;
}

// The same for the transaction slot: each row is an Order line with its date/time quoted, an empty
// order id, and sales 1, fees 0, total 1.
std::string transactions_file(const std::vector<std::string>& dates) {
    std::string out = "\"Preamble line\"\n" + kTransactionsHeader;
    for (const std::string& date : dates) out += "\"" + date + "\",\"Order\",\"\",1,0,1\n";
    return out;
}

std::vector<std::string> repeat(std::size_t count, const std::string& date) {
    return std::vector<std::string>(count, date);
}

// Concatenation by value lets the cases be written as repeat(8, a) + repeat(2, b).
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Row count plus first date, last date, dominant month and busiest month as optional text, with
// nullopt where the preview has none.
struct Expected {
    std::uint64_t rows;
    std::optional<std::string> first, last, month, busiest;
};

// Checks every field, so a case also fails on a month that should be null but is not.
void expect_preview(const ReportPreview& p, const Expected& e) {
    EXPECT_EQ(p.rows, e.rows);
    EXPECT_EQ(p.first_date, e.first);
    EXPECT_EQ(p.last_date, e.last);
    EXPECT_EQ(p.month, e.month);
    EXPECT_EQ(p.busiest_month, e.busiest);
}

// Each case runs through both slots and must give the same preview, so the readers share the month
// rules.
TEST(PreviewMonthRules, DominantAtEightyPercentBusiestTiesToTheLaterMonth) {
    struct Case {
        std::string name;
        std::vector<std::string> dates;
        Expected expected;
    };
    // 8 of 10 rows is exactly 80 % and makes July dominant; 79 of 100 is not, so month is null
    // while July stays busiest. A busiest tie goes to the later month: 6 and 6 gives August, and
    // 1, 1, 1 gives March. Empty or unparsed dates add rows but no date, and 31 Sep gives none.
    // 00:30 at +05:30 on 1 Aug is 31 Jul in UTC, so the two rows split 1 and 1: no dominant month,
    // August busiest. Dates come out as days whatever their time or row order.
    const std::vector<Case> cases = {
        {"exactly 80 % in July",
         repeat(8, "2026-07-10") + repeat(2, "2026-06-05"),
         {10, "2026-06-05", "2026-07-10", "2026-07", "2026-07"}},
        {"just under 80 %",
         repeat(79, "2026-07-10") + repeat(21, "2026-06-05"),
         {100, "2026-06-05", "2026-07-10", std::nullopt, "2026-07"}},
        {"9 in July and 1 in June",
         repeat(9, "2026-07-02") + repeat(1, "2026-06-30"),
         {10, "2026-06-30", "2026-07-02", "2026-07", "2026-07"}},
        {"6 and 6: no dominant month, the later is busiest",
         repeat(6, "2026-08-03") + repeat(6, "2026-07-03"),
         {12, "2026-07-03", "2026-08-03", std::nullopt, "2026-08"}},
        {"three-way tie",
         {"2026-01-01", "2026-03-01", "2026-02-01"},
         {3, "2026-01-01", "2026-03-01", std::nullopt, "2026-03"}},
        {"undated rows count as rows only",
         repeat(4, "2026-07-10") + repeat(3, "") + repeat(3, "not a date"),
         {10, "2026-07-10", "2026-07-10", "2026-07", "2026-07"}},
        {"no dated row",
         repeat(3, "31 Sep 2026 1:00:00 AM"),
         {3, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"UTC form in August, offset form moved back into July",
         {"1 Aug 2026 2:05:18 AM UTC", "2026-08-01T00:30:00+05:30"},
         {2, "2026-07-31", "2026-08-01", std::nullopt, "2026-08"}},
        {"first and last by time of day",
         {"2026-08-01T10:00:00Z", "2026-08-01T09:00:00Z"},
         {2, "2026-08-01", "2026-08-01", "2026-08", "2026-08"}},
    };
    // One directory serves every case; each write replaces the same two file names.
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("orders slot");
            // The dates go through the orders writer here and the transactions writer below, each
            // in its own traced block, so a failure names the slot.
            auto p = preview_orders_file(dir.write("orders.txt", orders_file(c.dates)));
            ASSERT_TRUE(p.ok()) << p.error();
            expect_preview(*p, c.expected);
        }
        {
            SCOPED_TRACE("transaction slot");
            auto p = preview_transactions_file(dir.write("tx.csv", transactions_file(c.dates)));
            ASSERT_TRUE(p.ok()) << p.error();
            expect_preview(*p, c.expected);
        }
    }
}

// build_preview works on a tally directly; an empty PreviewTally gives zero rows and every date
// field null.
TEST(PreviewMonthRules, BuildPreviewOfAnEmptyTallyIsAllNull) {
    expect_preview(build_preview(PreviewTally{}),
                   {0, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
}

// The second argument to preview_orders_file sets the read size. Reading in chunks as small as one
// byte must give the same preview as reading the file in one piece.
TEST(PreviewOrders, SameAnswerAtEveryReadSize) {
    ScratchDir dir;
    // A leading byte-order mark, a quoted status holding a newline and a CR LF ending place line
    // ends and multi-byte runs across chunk boundaries. The quoted newline keeps the last record a
    // single row, so 5 + 2 + 1 gives 8 rows.
    const std::string bytes =
        "\xEF\xBB\xBF" + orders_file(repeat(5, "2026-07-01") + repeat(2, "2026-06-01")) +
        "403-1111111-1111111\t\"2026-07-09\"\t\"Shipped\nstill the status\"\tA\t1\r\n";
    const std::string path = dir.write("orders.txt", bytes);
    // A read size equal to the file size reads it in one piece, and that answer is the reference.
    auto whole = preview_orders_file(path, bytes.size());
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(whole->rows, 8u);
    // Sizes 1, 2 and 3 split the three-byte mark at each point, and bytes.size() - 1 leaves a
    // single byte for a second read.
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                             std::size_t{64}, bytes.size() - 1}) {
        SCOPED_TRACE(size);
        auto p = preview_orders_file(path, size);
        ASSERT_TRUE(p.ok()) << p.error();
        expect_preview(*p, {whole->rows, whole->first_date, whole->last_date, whole->month,
                            whole->busiest_month});
    }
}

// Every case writes the same file name and gives it to one slot, then checks either the exact
// refusal text or the row count.
TEST(PreviewBadInput, EveryDroppedFileGetsAClearAnswer) {
    ScratchDir dir;
    const std::string orders_unknown =
        "This isn't Amazon's All Orders report. Use the button below to open it in Seller "
        "Central: choose All Orders, Order Date, and the dates shown.";
    const std::string transactions_unknown =
        "This isn't Amazon's Transaction report. Use the button below to open Reports "
        "Repository: choose Transaction, Custom Date Range, and the dates shown.";
    // 10 MB of 'x' with no line end, used both as an over-long data row and as an over-long first
    // line.
    const std::string ten_mb(10u << 20, 'x');
    // When error is set, the slot must refuse with that exact text; otherwise it must succeed with
    // rows rows.
    struct Case {
        std::string name;
        bool orders_slot;
        std::string bytes;
        std::optional<std::string> error;  // else the preview's row count
        std::uint64_t rows = 0;
    };
    const std::vector<Case> cases = {
        {"empty file, orders slot", true, "", orders_unknown},
        {"empty file, transaction slot", false, "", transactions_unknown},
        {"byte-order mark alone", true, "\xEF\xBB\xBF", orders_unknown},
        {"header only", true, kOrdersHeader, std::nullopt, 0},
        {"transaction header only", false, kTransactionsHeader, std::nullopt, 0},
        {"orders report without sku", true,
         "amazon-order-id\tpurchase-date\torder-status\tquantity\n",
         "This does not look like an Amazon orders report \xE2\x80\x94 it is missing the sku "
         "column. Check you picked the right file."},
        {"comma-separated orders report", true,
         "amazon-order-id,purchase-date,order-status,sku,quantity\n1,2,3,4,5\n",
         "This orders report is comma-separated, but Amazon's All Orders report is "
         "tab-separated: the file was saved in another form, as a spreadsheet program may do. "
         "Download the All Orders report again from Seller Central and use it as it is, without "
         "saving it in a spreadsheet program."},
        {"comma-separated report lacking an orders column", true,
         "amazon-order-id,purchase-date,order-status,quantity\n1,2,3,4\n",
         "This does not look like an Amazon orders report \xE2\x80\x94 it is missing the "
         "amazon-order-id, purchase-date, order-status, sku, quantity columns. Check you picked "
         "the right file."},
        {"transaction report without total", false,
         "\"date/time\",\"type\",\"product sales\",\"selling fees\"\n",
         "This does not look like an Amazon transaction report \xE2\x80\x94 it is missing the "
         "total column. Check you picked the right file."},
        {"transaction header on line 61", false, std::string(60, '\n') + kTransactionsHeader,
         transactions_unknown},
        {"invalid UTF-8 fails the orders slot, naming its line", true,
         orders_file({"2026-07-01", "2026-07-02"}) + "403-1\t2026-07-03\tSh\xFFipped\tA\t1\n",
         not_utf8_text("orders report", 4)},
        {"invalid UTF-8 fails the transaction slot", false,
         transactions_file({"2026-07-01"}) + "\"2026-07-02\",\"Order\xC3\",\"\",1,0,1\n",
         not_utf8_text("transaction report", 4)},
        {"invalid UTF-8 in the preamble fails the transaction slot", false,
         "\"Pre\xFF"
         "amble\"\n" +
             kTransactionsHeader,
         not_utf8_text("transaction report", 1)},
        {"invalid UTF-8 after a header lacking columns fails for the bytes first", false,
         "\"date/time\",\"type\",\"product sales\"\n\"x\xC3\"\n",
         not_utf8_text("transaction report", 2)},
        {"the first date/time line is the header, even without product sales", false,
         "\"date/time\",\"note\"\n" + kTransactionsHeader,
         "This does not look like an Amazon transaction report \xE2\x80\x94 it is missing the "
         "type, product sales, selling fees, total columns. Check you picked the right file."},
        {"byte-order mark before the transaction header, CR LF line ends", false,
         "\xEF\xBB\xBF\"date/time\",\"type\",\"product sales\",\"selling fees\",\"total\"\r\n"
         "\"2026-08-01\",\"Order\",1,0,1\r\n\r\n\"2026-08-02\",\"Order\",1,0,1\r\n",
         std::nullopt, 2},
        // A quote never closed opens no quoted field: every line stays a row of its own.
        {"quote that never closes in the orders slot", true,
         orders_file({"2026-07-01"}) + "403-1\t\"2026-07-02\tShipped\tA\t1\n403-2\t2026-07-03\n",
         std::nullopt, 3},
        {"quote that never closes in the transaction slot", false,
         transactions_file({"2026-07-01"}) + "\"2026-07-02\",\"Order\",\"1,0,1\n", std::nullopt, 2},
        {"CR-only line ends in the transaction slot", false,
         "\"Preamble line\"\r\"date/time\",\"type\",\"product sales\",\"selling fees\",\"total\"\r"
         "\"2026-08-01\",\"Order\",1,0,1\r\"2026-08-02\",\"Order\",1,0,1\r",
         std::nullopt, 2},
        {"a line of 10 MB", true, orders_file({"2026-07-01"}) + "403-1\t" + ten_mb + "\n",
         std::nullopt, 2},
        {"a first line of 10 MB", true, ten_mb + "\n" + kOrdersHeader, orders_unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("dropped", c.bytes);
        // The conditional picks the slot; both calls return the same result type, so the checks
        // below serve either one.
        auto p = c.orders_slot ? preview_orders_file(path) : preview_transactions_file(path);
        if (c.error) {
            ASSERT_FALSE(p.ok());
            EXPECT_EQ(p.error(), *c.error);
        } else {
            ASSERT_TRUE(p.ok()) << p.error();
            EXPECT_EQ(p->rows, c.rows);
        }
    }
}

// A file of 2 GB without a line end (sparse, so the test writes nothing): recognition reads only
// its beginning and the orders slot answers at once.
TEST(PreviewBadInput, TwoGigabyteFileWithoutLineEndsIsNotReadWhole) {
    ScratchDir dir;
    const std::string path = dir.write("huge.bin", "");
    // resize_file extends the empty file to 2 GB of zero bytes, so the reader faces a first line
    // of that length with no newline.
    std::filesystem::resize_file(path, std::uintmax_t{2} << 30);
    // The expected refusal is the ordinary unrecognised-file answer, the same one the 10 MB first
    // line gets.
    auto p = preview_orders_file(path);
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.error(),
              "This isn't Amazon's All Orders report. Use the button below to open it in Seller "
              "Central: choose All Orders, Order Date, and the dates shown.");
}

// A report whose one record is larger than the memory the program may have (320 MB without a
// line end after the header) is refused in either slot, never crashing. Run in a child whose
// address space is capped.
TEST(PreviewBadInput, RecordLargerThanMemoryIsAReadFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs an uncapped address space";
#else
    ScratchDir dir;
    // A header, then a row whose bytes run on through the zero fill to 320 MB: the orders row
    // never ends, and the transaction row opens a quote that never closes.
    const std::string orders = dir.write("huge.txt", kOrdersHeader + "403-1\t");
    const std::string transactions =
        dir.write("huge.csv", kTransactionsHeader + "\"1 Aug 2026 1:00:00 AM UTC\",\"");
    for (const std::string& path : {orders, transactions}) {
        std::filesystem::resize_file(path, std::uintmax_t{320} << 20);
    }
    const std::string answer_path = dir.path("answer.txt");
    // The cap is set only in the forked child, and the child reports through a file, since its
    // assertions would not reach the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A 256 MB cap is below the 320 MB record, so holding the record whole cannot succeed.
        const rlim_t cap = rlim_t{256} << 20;
        rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
        auto o = preview_orders_file(orders);
        auto t = preview_transactions_file(transactions);
        // The transaction reader's whole-file read fails the same way, without a prefix.
        auto whole = locate_transactions_header(transactions);
        // So does the streaming reader, on the record it cannot hold.
        auto streamed = read_amazon_transactions(transactions, TransactionScope{});
        std::FILE* out = std::fopen(answer_path.c_str(), "wb");
        // The four results are joined with '|' so the parent can compare them as one string.
        const std::string text =
            (o.ok() ? std::string("ok") : o.error()) + "|" + (t.ok() ? "ok" : t.error()) + "|" +
            (whole.ok() ? "ok" : whole.error()) + "|" + (streamed.ok() ? "ok" : streamed.error());
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        // _exit leaves without running static destructors or exit handlers, including gtest's, in
        // the forked copy.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A crash in the child shows here as an abnormal exit.
    ASSERT_TRUE(WIFEXITED(status));
    // The CSV reader refuses the record before it is held; the whole-file read runs out, and
    // so does the streaming reader's own room for a report that large.
    EXPECT_EQ(testing::read_bytes(answer_path),
              "Line 2 of the orders report is longer than 64 MB, which is too long to read. "
              "Export the report again.|The transaction report has a double quote on line 2 that "
              "is never closed, so the rest of the file cannot be read. Export the report "
              "again.|there is not enough memory to read the file.|there is not enough memory to "
              "read the transactions report.");
#endif
}

// Both slots must report a missing file with the same prefix, followed by the system's text for
// the open failure.
TEST(PreviewBadInput, MissingFileNamesTheOpenFailure) {
    ScratchDir dir;
    for (bool orders_slot : {true, false}) {
        SCOPED_TRACE(orders_slot);
        auto p = orders_slot ? preview_orders_file(dir.path("absent"))
                             : preview_transactions_file(dir.path("absent"));
        ASSERT_FALSE(p.ok());
        EXPECT_EQ(p.error(), "Could not open that file: No such file or directory");
    }
}

}  // namespace
}  // namespace zt
