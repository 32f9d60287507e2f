// The ads report total and the analysis's ads step: the spend column, amounts, and the texts
// of every failure.

#include "flipkart/ads_report.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "common/csv.hpp"
#include "support.hpp"

namespace zt {
namespace {

// The exact message for a report whose header has no spend column; several cases below compare
// against it word for word.
constexpr const char* kNoSpendColumn =
    "This does not look like a Flipkart ads report — it has no \"Ad spends\" column.";

TEST(FlipkartAdsTotal, SumsTheSpendColumnByAbsoluteValue) {
    // In the rupee row, ₹1,234.50 plus -200 taken as 200 plus Rs. 10 gives 1444.5. Blank lines,
    // empty cells, short records and unreadable cells add nothing, and a Total row counts like any
    // other.
    struct Case {
        const char* name;
        std::string bytes;
        double total;
    };
    // Headers match ignoring case and doubled spaces. An exact Ad Spends wins over Ad Spend, which
    // wins over a header that only begins with the name, and among prefix matches the leftmost
    // column wins.
    const Case cases[] = {
        {"header with a unit", "Campaign,Ad Spends (INR)\nA,100\nB,-50\n", 150.0},
        {"second name", "Campaign,Ad Spend\nA,7\n", 7.0},
        {"exact name before a prefix", "ad spends (inr),AD  SPENDS\n1,2\n3,4\n", 6.0},
        {"ad spends before ad spend", "Ad Spend,Ad Spends\n1,10\n2,20\n", 30.0},
        {"prefix: leftmost column", "Ad Spends B,Ad Spends A\n1,10\n", 1.0},
        {"rupee amounts", "Ad Spends\n\"₹1,234.50\"\n-200\nRs. 10\n\n", 1444.5},
        {"empty spend cell and a short record", "Campaign,Clicks,Ad Spends\nA,1,\nB\nC,2,5\n", 5.0},
        {"unreadable cells add nothing", "Ad Spends\nn/a\n-\n12\n", 12.0},
        {"header only", "Campaign,Ad Spends\n", 0.0},
        {"a total row counts like any other", "Campaign,Ad Spends\nA,10\nTotal,10\n", 20.0},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "Ad Spends\n3\n",
         3.0},
        {"quoted header with a line break", "\"Ad\nSpends\"\n4\n", 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto total = read_flipkart_ads_total(c.bytes);
        ASSERT_TRUE(total.ok()) << total.error();
        // Every total here is a sum of whole numbers and halves, so the doubles are compared
        // exactly.
        EXPECT_EQ(*total, c.total);
    }
}

TEST(FlipkartAdsTotal, FailsWithoutASpendColumnOrOnTextThatIsNotUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // A header of just Spend does not match, and an empty file or a bare byte-order mark has no
    // header at all. A non-UTF-8 byte in the header or in a later row fails with the CSV reader's
    // message instead.
    const Case cases[] = {
        {"spend alone", "Campaign,Spend\nA,1\n", kNoSpendColumn},
        {"empty file", "", kNoSpendColumn},
        {"only a byte-order mark", "\xEF\xBB\xBF", kNoSpendColumn},
        {"header not UTF-8", "Caf\xE9,Ad Spends\nA,1\n", std::string(kCsvInvalidUtf8)},
        {"row not UTF-8", "Campaign,Ad Spends\nA,1\nCaf\xE9,2\n", std::string(kCsvInvalidUtf8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto total = read_flipkart_ads_total(c.bytes);
        ASSERT_FALSE(total.ok());
        EXPECT_EQ(total.error(), c.error);
    }
}

TEST(FlipkartAdSpend, ReadsTheFileAtThePathOrNothingWithoutOne) {
    // No path means no ads report, so the spend is 0, and it must be positive zero, not -0.
    auto none = flipkart_ad_spend(std::nullopt);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, 0.0);
    EXPECT_FALSE(std::signbit(*none));

    auto fixture_total = flipkart_ad_spend(flipkart_test::fixture("ads_with_bom", "ads.csv"));
    ASSERT_TRUE(fixture_total.ok()) << fixture_total.error();
    EXPECT_EQ(*fixture_total, 1444.5);
}

TEST(FlipkartAdSpend, WordsEachFailure) {
    flipkart_test::ScratchDir dir;
    struct Case {
        const char* name;
        std::string path;
        std::string error;
    };
    // Failures to read the file are worded Could not read the ads report with a reason. Content
    // failures are worded Failed to parse the ads report. An empty path reads like a missing file.
    const Case cases[] = {
        {"missing file", (dir.path() / "absent.csv").string(),
         "Could not read the ads report: No such file or directory"},
        {"empty path", "", "Could not read the ads report: No such file or directory"},
        {"a folder", dir.path().string(),
         "Could not read the ads report: it is not a regular file"},
        {"no spend column", dir.file("clicks.csv", "Campaign,Clicks\nA,1\n"),
         std::string("Failed to parse the ads report: ") + kNoSpendColumn},
        {"not UTF-8", dir.file("latin1.csv", "Ad Spends\n\xE9\n"),
         "Failed to parse the ads report: " + std::string(kCsvInvalidUtf8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto total = flipkart_ad_spend(c.path);
        ASSERT_FALSE(total.ok());
        EXPECT_EQ(total.error(), c.error);
    }
}

// A quote never closed opens no quoted field: the rest is not read as one campaign (the spend as
// 0), each line keeps its own spend.
TEST(FlipkartAdSpend, AQuoteNeverClosedReadsAsWritten) {
    flipkart_test::ScratchDir dir;
    // The total is 10 + 20 + 30 = 60 only if the line that opens with a quote is still split at
    // its comma and newline.
    auto total =
        flipkart_ad_spend(dir.file("open.csv", "Campaign,Ad Spends\nA,10\n\"B,20\nC,30\n"));
    ASSERT_TRUE(total.ok()) << total.error();
    EXPECT_EQ(*total, 60.0);
    // Even with the unclosed quote in the header, Ad Spends is still found as the second column,
    // so the total is 5.
    auto header = flipkart_ad_spend(dir.file("open-header.csv", "\"Campaign,Ad Spends\nA,5\n"));
    ASSERT_TRUE(header.ok()) << header.error();
    EXPECT_EQ(*header, 5.0);
}

// A file larger than the memory the process may have is a read failure, not a crash. Run in a
// child whose address space is capped.
TEST(FlipkartAdSpend, AFileLargerThanMemoryIsAReadFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs an uncapped address space";
#else
    flipkart_test::ScratchDir dir;
    const std::string path = dir.file("huge.csv", "Campaign,Ad Spends\n");
    // resize_file grows the file to 1 GiB without writing it, which is twice the 512 MiB cap the
    // child sets.
    std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
    const std::string answer_path = (dir.path() / "answer.txt").string();
    // The cap is set only in the forked child, so the test runner keeps its memory. The child
    // reports through a file because its own expectations would not reach the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlim_t cap = rlim_t{512} << 20;
        rlimit limit{cap, cap};
        // RLIMIT_AS caps the child's whole address space, so a 1 GiB read cannot fit in it.
        setrlimit(RLIMIT_AS, &limit);
        auto total = flipkart_ad_spend(path);
        std::FILE* out = std::fopen(answer_path.c_str(), "wb");
        const std::string text = total.ok() ? "ok" : total.error();
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        // _exit skips atexit handlers and static destructors, which would otherwise run the
        // runner's cleanup a second time in the forked copy.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal fails this check before the answer is compared.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(flipkart_test::read_bytes(answer_path),
              "Could not read the ads report: there is not enough memory to read the file.");
#endif
}

}  // namespace
}  // namespace zt
