// Which Amazon report a file is, the wrong-slot sentences, and the transaction report's header.

#include "parser/report_kind.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.hpp"
#include "parser/preview.hpp"
#include "parser/report_refusals.hpp"
#include "preview_files.hpp"

namespace zt {
namespace {

using testing::ScratchDir;

// Tab-separated column names of the orders report. The detection cases and the preview matrix use
// it as a file whose first line marks the orders kind.
const std::string kOrdersHeader =
    "amazon-order-id\tpurchase-date\torder-status\tproduct-name\tsku\tasin\tquantity\titem-"
    "price\titem-tax\tship-state\n";
// Two quoted lines that come before the header in a transaction report. They make detection look
// past the first line to find that header.
const std::string kTransactionsPreamble =
    "\"Includes Amazon Marketplace, Fulfillment by Amazon (FBA), and Amazon Webstore "
    "transactions\"\n"
    "\"All amounts in INR, unless specified\"\n";
// Every name is in double quotes. The cases below show that an unquoted date/time, or a header
// without product sales, gives Unknown instead.
const std::string kTransactionsHeader =
    "\"date/time\",\"settlement id\",\"type\",\"order id\",\"sku\",\"description\",\"quantity\","
    "\"product sales\",\"selling fees\",\"total\"\n";
// An unquoted, comma-separated header with a plain Date column instead of a quoted date/time, plus
// one data row. Detection answers TransactionView for it, a kind of its own.
const std::string kTransactionView =
    "Date,Transaction type,Order ID,Product Details,Total product charges,Total promotional "
    "rebates,Amazon fees,Other,Total (INR),Transaction Status\n"
    "01/08/2026,Order Payment,403-1234567-1234567,Mug,499.00,0.00,-80.00,0.00,419.00,Released\n";
// Campaign Name together with Impressions marks the ads kind. The "campaign name without
// impressions" case shows that Campaign Name alone does not.
const std::string kAdsCampaign =
    "Start Date,End Date,Campaign Name,Impressions,Clicks,Spend\n01/08/2026,31/08/2026,Mugs,1200,"
    "30,455.10\n";
// A second ads form, recognised by its advertiser account column even though it has no campaign or
// impressions column.
const std::string kAdsAccount = "Advertiser account ID,Portfolio,Spend\nA1,P,10\n";

std::string lines(std::size_t count, std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out.append(line).append("\n");
    return out;
}

TEST(RecognitionKind, DecidesFromTheFirstLineAndTheFirstSixtyLines) {
    struct Case {
        std::string name;
        std::string text;
        AmazonReportKind kind;
    };
    const std::vector<Case> cases = {
        {"orders report", kOrdersHeader + "403-1234567-1234567\t2026-08-01\tShipped\n",
         AmazonReportKind::Orders},
        {"byte-order mark and upper case",
         "\xEF\xBB\xBF"
         "AMAZON-ORDER-ID\tPurchase-Date\tSKU\r\n",
         AmazonReportKind::Orders},
        {"first line wins over a later transaction header",
         "amazon-order-id,purchase-date\n" + kTransactionsHeader, AmazonReportKind::Orders},
        {"comma-separated orders header is still the orders kind",
         "amazon-order-id,purchase-date,order-status,sku,quantity\n", AmazonReportKind::Orders},
        {"transaction report after a preamble", kTransactionsPreamble + kTransactionsHeader,
         AmazonReportKind::Transactions},
        {"quoted Date/Time in any case, indented",
         "  \"DATE/Time\",\"type\",\"Product Sales\",\"total\"\n", AmazonReportKind::Transactions},
        {"header on line 60", lines(59, "preamble") + kTransactionsHeader,
         AmazonReportKind::Transactions},
        {"header on line 61", lines(60, "preamble") + kTransactionsHeader,
         AmazonReportKind::Unknown},
        {"header without product sales", "\"date/time\",\"type\",\"total\"\n",
         AmazonReportKind::Unknown},
        {"unquoted date/time", "date/time,type,product sales,total\n", AmazonReportKind::Unknown},
        {"Transaction View download", kTransactionView, AmazonReportKind::TransactionView},
        {"ads report by campaign and impressions", kAdsCampaign, AmazonReportKind::AdsCampaign},
        {"ads report by advertiser account", kAdsAccount, AmazonReportKind::AdsCampaign},
        {"campaign name without impressions", "Campaign Name,Clicks\n", AmazonReportKind::Unknown},
        {"empty text", "", AmazonReportKind::Unknown},
        {"byte-order mark alone", "\xEF\xBB\xBF", AmazonReportKind::Unknown},
        {"invalid bytes", "\xFF\xFE\x80 amazon-order-id", AmazonReportKind::Unknown},
        {"dotted capital I does not lower-case to i",
         "amazon-order-\xC4\xB0"
         "d\tpurchase-date\n",
         AmazonReportKind::Unknown},
    };
    // SCOPED_TRACE tags each failure with its case name, because every case goes through the same
    // EXPECT_EQ.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detect_amazon_report_kind(c.text), c.kind);
    }
}

// The filler has no newline, so the filler and the names form one first line. With 1 MiB of filler
// the orders names are still found inside that line. With 64u << 20 = 67,108,864 bytes of filler,
// the names start past the counted part, so the answer is Unknown.
TEST(RecognitionKind, OnlyTheFirstSixtyFourMebibytesCount) {
    const std::string names = "amazon-order-id\tpurchase-date\n";
    EXPECT_EQ(detect_amazon_report_kind(std::string(1u << 20, 'a') + names),
              AmazonReportKind::Orders);
    EXPECT_EQ(detect_amazon_report_kind(std::string(64u << 20, 'a') + names),
              AmazonReportKind::Unknown);
}

// One cell of the slot-by-kind matrix. text is the exact sentence wrong_box_message must return,
// and it is empty when the kind belongs in that slot.
struct SlotCase {
    UploadSlot slot;
    AmazonReportKind kind;
    std::string text;
};

// Ten cases: two slots times five kinds. Both the direct test and the preview test use this list,
// so both check the same sentences. Only Orders/Orders and Transactions/Transactions carry an
// empty sentence.
std::vector<SlotCase> wrong_slot_matrix() {
    return {
        {UploadSlot::Orders, AmazonReportKind::Orders, ""},
        {UploadSlot::Orders, AmazonReportKind::Transactions,
         "This is your Transaction report. It goes in the Transaction report box below, not "
         "here."},
        {UploadSlot::Orders, AmazonReportKind::TransactionView,
         "This is the download from Amazon's Transaction View page, not the orders report. For "
         "this box, use the button below to get the All Orders report for the dates shown."},
        {UploadSlot::Orders, AmazonReportKind::AdsCampaign,
         "This is an Amazon Ads campaign report. Zentally doesn't need it: your ad spend is "
         "already in the Transaction report. For this box, use the button below to get the All "
         "Orders report."},
        {UploadSlot::Orders, AmazonReportKind::Unknown,
         "This isn't Amazon's All Orders report. Use the button below to open it in Seller "
         "Central: choose All Orders, Order Date, and the dates shown."},
        {UploadSlot::Transactions, AmazonReportKind::Orders,
         "This is your Orders report. It goes in the Orders report box above, not here."},
        {UploadSlot::Transactions, AmazonReportKind::Transactions, ""},
        {UploadSlot::Transactions, AmazonReportKind::TransactionView,
         "This is the download from Amazon's Transaction View page. It leaves out the tax and "
         "product (SKU) details Zentally needs. Get the Transaction report from Reports "
         "Repository instead: use the button below, choose Transaction and Custom Date Range, "
         "and type the dates shown."},
        {UploadSlot::Transactions, AmazonReportKind::AdsCampaign,
         "This is an Amazon Ads campaign report. Zentally doesn't need it: your ad spend is "
         "already inside the Transaction report. Use the button below to get that report "
         "instead."},
        {UploadSlot::Transactions, AmazonReportKind::Unknown,
         "This isn't Amazon's Transaction report. Use the button below to open Reports "
         "Repository: choose Transaction, Custom Date Range, and the dates shown."},
    };
}

TEST(RecognitionWrongSlot, EveryKindInEitherSlotHasItsSentence) {
    for (const SlotCase& c : wrong_slot_matrix()) {
        // The trace packs slot and kind into one number; for example, slot 1 with kind 3 shows 13.
        // The label stays distinct for each pair only while the kinds' integer values are below
        // 10.
        SCOPED_TRACE(static_cast<int>(c.slot) * 10 + static_cast<int>(c.kind));
        EXPECT_EQ(wrong_box_message(c.slot, c.kind), c.text);
    }
}

// The same matrix through the preview commands, with a file of each kind dropped on each slot.
TEST(RecognitionWrongSlot, PreviewsAnswerTheSentenceForEveryDroppedKind) {
    ScratchDir dir;
    // One sample file per kind. The Unknown entry is plain notes that match no header.
    const std::vector<std::pair<AmazonReportKind, std::string>> files = {
        {AmazonReportKind::Orders, kOrdersHeader},
        {AmazonReportKind::Transactions, kTransactionsPreamble + kTransactionsHeader},
        {AmazonReportKind::TransactionView, kTransactionView},
        {AmazonReportKind::AdsCampaign, kAdsCampaign},
        {AmazonReportKind::Unknown, "Just some notes\n"},
    };
    for (const SlotCase& c : wrong_slot_matrix()) {
        SCOPED_TRACE(static_cast<int>(c.slot) * 10 + static_cast<int>(c.kind));
        std::string path;
        for (const auto& [kind, bytes] : files) {
            // Every case writes to the same name, "dropped.txt", so the file from the previous
            // case is overwritten and path names this case's kind.
            if (kind == c.kind) path = dir.write("dropped.txt", bytes);
        }
        // The slot picks which preview command runs. This means the wrong-box sentence has to come
        // back from the preview command itself as its error.
        auto answer = c.slot == UploadSlot::Orders ? preview_orders_file(path)
                                                   : preview_transactions_file(path);
        // A file in its own slot previews without error. The samples hold only headers (and the
        // preamble), so zero rows are expected.
        if (c.text.empty()) {
            ASSERT_TRUE(answer.ok()) << answer.error();
            EXPECT_EQ(answer->rows, 0u);
        } else {
            // ASSERT_FALSE returns from the whole test when it fails, so the cases after a failing
            // one go unchecked.
            ASSERT_FALSE(answer.ok());
            EXPECT_EQ(answer.error(), c.text);
        }
    }
}

// The located text starts at the header line. Preamble lines and carriage returns are removed, and
// so is the final line end.
TEST(RecognitionLocateHeader, AnswersTheLinesFromTheHeaderOn) {
    struct Case {
        std::string name;
        std::string file;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"preamble dropped", kTransactionsPreamble + kTransactionsHeader + "a,b\n",
         kTransactionsHeader + "a,b"},
        {"carriage returns dropped, last line end dropped",
         "x\r\n\"Date/Time\",\"type\"\r\n1,2\r\n", "\"Date/Time\",\"type\"\n1,2"},
        {"byte-order mark before the header", "\xEF\xBB\xBF\"date/time\",x\nrow",
         "\"date/time\",x\nrow"},
        {"header far down, without product sales", lines(100, "note") + "\"date/time\",\"x\"",
         "\"date/time\",\"x\""},
        {"indented header kept as written", "  \"DATE/TIME\",a\n", "  \"DATE/TIME\",a"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites "t.csv" and reads it back through the path ScratchDir returns.
        auto located = locate_transactions_header(dir.write("t.csv", c.file));
        ASSERT_TRUE(located.ok()) << located.error();
        EXPECT_EQ(*located, c.expected);
    }
}

TEST(RecognitionLocateHeader, FailsWithTheReaderTexts) {
    ScratchDir dir;
    struct Case {
        std::string name;
        std::string path;
        std::string error;
    };
    // The "no header" file shows that neither an unquoted date/time nor a quoted "date/time"
    // standing alone on its line counts as the header. A missing file gives the bare system
    // message, without the prefix read_report_file adds.
    const std::vector<Case> cases = {
        {"no header", dir.write("a.csv", "date/time,type\n\"date/time\"\n"),
         "Could not find the header row (expected a column starting with \"date/time\")"},
        {"empty file", dir.write("b.csv", ""),
         "Could not find the header row (expected a column starting with \"date/time\")"},
        {"invalid UTF-8 after the header", dir.write("c.csv", kTransactionsHeader + "\xC3\x28\n"),
         not_utf8_text("transaction report", 2)},
        {"missing file", dir.path("absent.csv"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto located = locate_transactions_header(c.path);
        ASSERT_FALSE(located.ok());
        EXPECT_EQ(located.error(), c.error);
    }
}

TEST(RecognitionReadReportFile, ReplacesInvalidBytesAndNamesOpenFailures) {
    ScratchDir dir;
    // The literal is split into pieces because a hex escape would otherwise swallow the hex digits
    // b and c that follow it. The stray byte and the truncated two-byte prefix each become one
    // U+FFFD (EF BF BD), while the complete three-byte sequence is kept.
    auto text = read_report_file(dir.write("r.txt",
                                           "a\xFF"
                                           "b\xE2\x82"
                                           "c\xE2\x82\xB9"));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text,
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c\xE2\x82\xB9");

    auto missing = read_report_file(dir.path("absent.txt"));
    ASSERT_FALSE(missing.ok());
    // A failure to open is reported as "Could not open that file: " followed by the system's
    // message.
    EXPECT_EQ(missing.error(), "Could not open that file: No such file or directory");

    // dir.path("") names the scratch directory itself, so the read is refused as not a regular
    // file.
    auto folder = read_report_file(dir.path(""));
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "Could not open that file: it is not a regular file");
}

}  // namespace
}  // namespace zt
