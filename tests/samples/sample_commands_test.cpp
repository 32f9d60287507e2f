// The demo report and the saving of the two sample files: what the analysis makes of them, the
// demo's private folder, the written bytes, and the failure texts.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "../lib/child_process.hpp"
#include "common/report.hpp"
#include "lib/dispatcher.hpp"
#include "parser/preview.hpp"
#include "samples/sample_reports.hpp"

namespace zt {
namespace {

namespace fs = std::filesystem;

// The commands as the page reaches them, through the dispatcher.
Result<std::string> parse_sample_reports_command(const nlohmann::json& args) {
    // The outer .value() is taken as is. The inner Result carries the command's JSON answer or its
    // error text.
    return dispatch_command(CommandRequest{"parse_sample_reports", args}).value();
}

Result<std::string> write_sample_files_to_command(const nlohmann::json& args) {
    return dispatch_command(CommandRequest{"write_sample_files_to", args}).value();
}

// Reads the whole file as raw bytes. A missing file yields an empty string.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Only the direct entries' names, with no recursion. The directory_iterator throws if dir does not
// exist.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Each test gets its own temporary folder as $TMPDIR, so the demo folder is a fresh one and
// test programs running side by side never meet.
class SampleCommands : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep side-by-side runs and separate tests in different
        // folders.
        root_ = fs::temp_directory_path() /
                ("zt_samples_" + std::to_string(::getpid()) + "_" + info->name());
        // Clears anything left by an earlier run with the same process id and test name.
        fs::remove_all(root_);
        fs::create_directories(root_);
        // Kept so TearDown can restore it. When TMPDIR was unset, the optional stays empty and
        // TearDown unsets it again.
        if (const char* old = std::getenv("TMPDIR")) saved_tmpdir_ = old;
        setenv("TMPDIR", root_.c_str(), 1);
        // Where the demo folder is expected: directly under TMPDIR, named with the effective user
        // id.
        demo_ = root_ / ("zentally-sample-" + std::to_string(::geteuid()));
    }
    void TearDown() override {
        if (saved_tmpdir_) {
            setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::error_code ignored;
        // Restores owner access first, since a test may have changed the demo folder's mode.
        // Errors are ignored so TearDown never throws, even when the folder is gone.
        fs::permissions(demo_, fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    fs::path demo_;
    std::optional<std::string> saved_tmpdir_;
};

TEST_F(SampleCommands, DemoReportShowsWhatTheSampleDataIsBuiltFor) {
    // Called directly, not through the dispatcher, to inspect the typed report.
    auto result = parse_sample_reports();
    ASSERT_TRUE(result.ok()) << result.error();
    const MarketplaceReport& report = result.value();

    EXPECT_EQ(report.marketplace, "amazon");
    EXPECT_EQ(report.orders_month, "2026-08");
    EXPECT_EQ(report.orders_date_range.start, "2026-08-01");
    EXPECT_EQ(report.orders_date_range.end, "2026-08-31");
    EXPECT_EQ(report.date_range.start, "2026-08-01");
    EXPECT_EQ(report.date_range.end, "2026-09-23");

    // Payments run 23 days past the last order and start on the first order's day.
    EXPECT_TRUE(report.coverage.sufficient);
    EXPECT_EQ(report.coverage.trailing_days, 23);
    EXPECT_EQ(report.coverage.leading_gap_days, std::nullopt);
    EXPECT_EQ(report.coverage.orders_before_payments_start, 0u);

    // Month scope: of 619 lines, September's own orders (135), September's advertising (6) and
    // the transfers (2) are left out; September's payments and refunds of August orders count,
    // so only the eight orders Amazon never paid are left unsettled.
    EXPECT_EQ(report.transaction_rows_processed, 619u - 135u - 6u - 2u);
    EXPECT_DOUBLE_EQ(report.ad_spend, 22298.0);
    EXPECT_EQ(report.refunds.refund_count, 29u);
    ASSERT_EQ(report.leakage.unsettled_orders.size(), 8u);
    for (const UnsettledOrder& order : report.leakage.unsettled_orders) {
        SCOPED_TRACE(order.order_id);
        EXPECT_EQ(order.purchase_date, "2026-08-09");
        EXPECT_EQ(order.status, "Shipped - Delivered to Buyer");
        EXPECT_FALSE(order.price_is_estimated);
    }
    EXPECT_GT(report.leakage.unsettled_value, 0.0);
    // With these samples, the whole recoverable total comes from the unsettled orders.
    EXPECT_EQ(report.leakage.total_recoverable, report.leakage.unsettled_value);

    ASSERT_EQ(report.leakage.fee_outliers.size(), 1u);
    const FeeOutlier& outlier = report.leakage.fee_outliers[0];
    EXPECT_EQ(outlier.sku, "ST-NOTEBK-5");
    EXPECT_DOUBLE_EQ(outlier.fee_charged, 307.98);
    EXPECT_DOUBLE_EQ(outlier.typical_fee, 68.44);
    EXPECT_DOUBLE_EQ(outlier.excess, 307.98 - 68.44);

    // Three amounts still held back, one of 256.41 appearing twice.
    EXPECT_DOUBLE_EQ(report.leakage.pending_release, 256.41 + 131.20 + 256.41);
    EXPECT_DOUBLE_EQ(report.transfers_to_bank, 105347.0 + 113487.0);
    EXPECT_DOUBLE_EQ(report.leakage.reimbursements_received, 450.18);
    std::map<std::string, double> charges;
    for (const ResultLine& line : report.other_charges.lines) charges[line.key] = line.amount;
    EXPECT_EQ(charges, (std::map<std::string, double>{{"other_account_charges", 826.0},
                                                      {"storage_fees", 1487.36},
                                                      {"subscription", 1178.82}}));

    const OrderCounts& counts = report.order_counts;
    EXPECT_EQ(counts.total, 373u);
    EXPECT_EQ(counts.returned, 29u);
    EXPECT_EQ(counts.rto, 21u);
    EXPECT_EQ(counts.cancelled, 16u);
    EXPECT_EQ(counts.in_transit, 39u);
    // Delivered excludes the returned ones: 297 - 29 = 268.
    EXPECT_EQ(counts.delivered, 297u - 29u);
    EXPECT_EQ(counts.pending, 0u);
    EXPECT_EQ(counts.other, 0u);
    // Cancelled orders are not processed: 373 - 16 = 357.
    EXPECT_EQ(report.orders_processed, 373u - 16u);

    EXPECT_EQ(report.multi_sku_orders.size(), 42u);
    for (const MultiSkuOrder& order : report.multi_sku_orders) {
        EXPECT_EQ(order.lines.size(), 2u) << order.order_id;
    }
    std::set<std::string> states;
    for (const StateRow& row : report.state_breakdown) states.insert(row.state);
    EXPECT_EQ(states, (std::set<std::string>{"DELHI", "GUJARAT", "HARYANA", "KARNATAKA", "KERALA",
                                             "MAHARASHTRA", "ODISHA", "RAJASTHAN", "TAMIL NADU",
                                             "TELANGANA", "UTTAR PRADESH", "WEST BENGAL"}));
    std::set<std::string> skus;
    for (const SkuRow& row : report.sku_breakdown) {
        skus.insert(row.sku.str());
        // Every SKU row must carry a product name and an ASIN.
        EXPECT_FALSE(row.product_name.empty()) << row.sku;
        EXPECT_FALSE(row.asin.empty()) << row.sku;
    }
    EXPECT_EQ(skus,
              (std::set<std::string>{"BT-FACEWSH", "BT-HAIROIL", "EL-CABLE-2M", "EL-MOUSE-WL",
                                     "HM-CUSHN-16", "HM-DOORMAT", "KT-CHOP-BRD", "KT-LUNCH-3C",
                                     "KT-SPICE-12", "KT-STEEL-1L", "ST-NOTEBK-5", "TY-PUZZLE-1"}));
    EXPECT_TRUE(report.format_check.clean);
}

TEST_F(SampleCommands, DemoRunTwiceGivesOneReportAndTwoFilesInAPrivateFolder) {
    auto first = parse_sample_reports_command(nlohmann::json::object());
    ASSERT_TRUE(first.ok()) << first.error();
    auto second = parse_sample_reports_command(nlohmann::json::object());
    ASSERT_TRUE(second.ok()) << second.error();
    // A second run gives the same JSON, so the files are rewritten rather than doubled.
    EXPECT_EQ(first.value(), second.value());

    // Only the demo folder is created under TMPDIR.
    EXPECT_EQ(names_in(root_), (std::set<std::string>{demo_.filename().string()}));
    EXPECT_EQ(names_in(demo_), (std::set<std::string>{"sample-orders.txt", "sample-payments.csv"}));
    EXPECT_TRUE(read_bytes(demo_ / "sample-orders.txt") == sample_orders_bytes());
    EXPECT_TRUE(read_bytes(demo_ / "sample-payments.csv") == sample_payments_bytes());
    struct stat info {};
    // lstat, so a link at the demo path would be reported as a link and not followed.
    ASSERT_EQ(::lstat(demo_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SampleCommands, DemoFolderIsRefusedOrRepairedAsItStands) {
    const std::string prefix = "Could not prepare the demo report: ";
    // Another user's link in the temporary folder is never written through.
    fs::create_directories(root_ / "elsewhere");
    // The demo name is made a link to another folder.
    fs::create_directory_symlink(root_ / "elsewhere", demo_);
    auto linked = parse_sample_reports();
    ASSERT_FALSE(linked.ok());
    EXPECT_EQ(linked.error(), prefix + demo_.string() + " is a link, not a folder");
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
    fs::remove(demo_);

    // A file in its place.
    std::ofstream(demo_) << "x";
    auto file = parse_sample_reports();
    ASSERT_FALSE(file.ok());
    // The system's error text is passed through after the prefix.
    EXPECT_EQ(file.error(), prefix + "Not a directory (os error 20)");
    fs::remove(demo_);

    // A link planted inside the folder is not followed either.
    fs::create_directory(demo_);
    // The planted link dangles, so following it would create the target.
    fs::create_symlink(root_ / "elsewhere" / "target.txt", demo_ / "sample-orders.txt");
    auto planted = parse_sample_reports();
    ASSERT_FALSE(planted.ok());
    // Opening without following links fails with this error, and the orders file is the one
    // reported.
    EXPECT_EQ(planted.error(),
              "Could not write the sample orders file: Too many levels of symbolic links (os "
              "error 40)");
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "target.txt"));
    fs::remove(demo_ / "sample-orders.txt");

    // A folder of ours that others could write into is made private again.
    fs::permissions(demo_, fs::perms::all);
    ASSERT_TRUE(parse_sample_reports().ok());
    struct stat info {};
    ASSERT_EQ(::lstat(demo_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The payments file cannot be written: the orders file stays written.
    fs::remove(demo_ / "sample-payments.csv");
    // A directory at the payments name makes the second write fail after the first has succeeded.
    fs::create_directory(demo_ / "sample-payments.csv");
    auto blocked = parse_sample_reports();
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error(),
              "Could not write the sample payments file: Is a directory (os error 21)");
    EXPECT_TRUE(read_bytes(demo_ / "sample-orders.txt") == sample_orders_bytes());
}

TEST_F(SampleCommands, DemoFolderOfAnotherUserIsRefused) {
    // Giving a folder away with chown needs root, so other users skip this test.
    if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
    fs::create_directory(demo_);
    // Hands the folder to a different uid so the owner check refuses it.
    ASSERT_EQ(::chown(demo_.c_str(), 65534, 65534), 0);
    auto result = parse_sample_reports();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              "Could not prepare the demo report: " + demo_.string() + " belongs to another user");
    // The refusal comes before anything is written into the folder.
    EXPECT_TRUE(fs::is_empty(demo_));
}

TEST_F(SampleCommands, MissingTemporaryFolderIsCreated) {
    // Two levels that do not exist yet. The run creates them along with the demo folder.
    setenv("TMPDIR", (root_ / "a" / "b").c_str(), 1);
    auto result = parse_sample_reports();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(names_in(root_ / "a" / "b" / demo_.filename()),
              (std::set<std::string>{"sample-orders.txt", "sample-payments.csv"}));
}

TEST_F(SampleCommands, WrittenFilesAreTheCarriedBytesAndPassThePreviews) {
    auto paths = write_sample_files_to_command({{"dir", root_.string()}});
    ASSERT_TRUE(paths.ok()) << paths.error();
    const std::string orders = (root_ / "sample-orders.txt").string();
    const std::string payments = (root_ / "sample-payments.csv").string();
    // The answer is a JSON array of both paths, orders first.
    EXPECT_EQ(paths.value(), nlohmann::json::array({orders, payments}).dump());
    EXPECT_TRUE(read_bytes(orders) == sample_orders_bytes());
    EXPECT_TRUE(read_bytes(payments) == sample_payments_bytes());

    auto orders_preview = preview_orders_file(orders);
    ASSERT_TRUE(orders_preview.ok()) << orders_preview.error();
    // 415 rows matches 373 orders plus one extra line for each of the 42 two-line orders.
    EXPECT_EQ(orders_preview->rows, 415u);
    EXPECT_EQ(orders_preview->month, "2026-08");
    EXPECT_EQ(orders_preview->first_date, "2026-08-01");
    EXPECT_EQ(orders_preview->last_date, "2026-08-31");
    auto payments_preview = preview_transactions_file(payments);
    ASSERT_TRUE(payments_preview.ok()) << payments_preview.error();
    // The same 619 lines that the demo report's month scope starts from.
    EXPECT_EQ(payments_preview->rows, 619u);
    EXPECT_EQ(payments_preview->first_date, "2026-08-01");
    EXPECT_EQ(payments_preview->last_date, "2026-09-23");

    // Writing again replaces the files with the same bytes.
    std::ofstream(orders, std::ios::app) << "more";
    ASSERT_TRUE(write_sample_files_to(root_.string()).ok());
    EXPECT_TRUE(read_bytes(orders) == sample_orders_bytes());
}

TEST_F(SampleCommands, SavingFailsOnTheFirstFileThatCannotBeWritten) {
    const fs::path missing = root_ / "missing";
    // A missing folder is not created. The first write fails and leaves root_ empty.
    auto absent = write_sample_files_to(missing.string());
    ASSERT_FALSE(absent.ok());
    EXPECT_EQ(absent.error(), "Could not write " + (missing / "sample-orders.txt").string() +
                                  ": No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_empty(root_));

    // A directory at the payments name. The orders file is still written first and stays.
    fs::create_directory(root_ / "sample-payments.csv");
    auto blocked = write_sample_files_to(root_.string());
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error(), "Could not write " + (root_ / "sample-payments.csv").string() +
                                   ": Is a directory (os error 21)");
    EXPECT_TRUE(read_bytes(root_ / "sample-orders.txt") == sample_orders_bytes());

    // A named pipe that nobody reads is refused at once instead of holding the program.
    fs::remove(root_ / "sample-payments.csv");
    // A FIFO with no reader. The os error 6 text is what a non-blocking open for writing reports
    // when no reader is present.
    ASSERT_EQ(mkfifo((root_ / "sample-payments.csv").c_str(), 0600), 0);
    auto unread = write_sample_files_to(root_.string());
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error(), "Could not write " + (root_ / "sample-payments.csv").string() +
                                  ": No such device or address (os error 6)");

    // A folder name holding a NUL byte would have the file written under another name.
    const std::string cut = root_.string() + std::string("/stray\0", 7);
    auto nul = write_sample_files_to(cut);
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error(), "Could not write " + cut + "/sample-orders.txt" +
                               ": file name contained an unexpected NUL byte");
    EXPECT_FALSE(fs::exists(root_ / "stray"));
}

TEST_F(SampleCommands, SavingNeverWritesThroughALinkPlantedAtEitherName) {
    const fs::path elsewhere = root_ / "elsewhere";
    const fs::path saved = root_ / "saved";
    struct Case {
        std::string_view linked_name;
        bool target_exists;  // else the link dangles, and following it would create the target
    };
    // Each name with both a real and a dangling target.
    const Case cases[] = {{sample_orders_name, true},
                          {sample_orders_name, false},
                          {sample_payments_name, true},
                          {sample_payments_name, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.linked_name) + (c.target_exists ? " to a file" : " dangling"));
        fs::remove_all(elsewhere);
        fs::remove_all(saved);
        fs::create_directories(elsewhere);
        fs::create_directories(saved);
        const fs::path target = elsewhere / "target.txt";
        if (c.target_exists) std::ofstream(target) << "kept";
        // The link is planted before the save, at one of the two names the save writes.
        fs::create_symlink(target, saved / c.linked_name);

        auto written = write_sample_files_to_command({{"dir", saved.string()}});
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), "Could not write " + (saved / c.linked_name).string() +
                                       ": Too many levels of symbolic links (os error 40)");
        if (c.target_exists) {
            EXPECT_EQ(read_bytes(target), "kept");
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        // The link itself is left in place, not replaced by a file.
        EXPECT_TRUE(fs::is_symlink(saved / c.linked_name));
        // The orders file is written first, so only a link at the payments name finds it there.
        if (c.linked_name == sample_payments_name) {
            EXPECT_TRUE(read_bytes(saved / sample_orders_name) == sample_orders_bytes());
        }
    }
}

TEST_F(SampleCommands, SavingWithoutAFolderWritesNothing) {
    // Run from the test's own folder, so that files written "here" would be seen.
    const fs::path before = fs::current_path();
    fs::current_path(root_);
    // An empty dir is refused rather than taken as the current folder.
    auto written = write_sample_files_to_command({{"dir", ""}});
    // Restored before any assertion can end the test, so later tests run in the original folder.
    fs::current_path(before);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Could not write the sample files: no folder was given");
    // root_ was the current folder, so any file written "here" would show up in it.
    EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(SampleCommands, BothCommandsAnswerThroughTheHeadlessHost) {
    // Needs the built headless host program, and skips without it.
    if (!fs::exists(testing::headless_binary())) GTEST_SKIP() << "zentally-headless is not built";
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "saved");
    testing::Child child((root_ / "data").string());  // inherits $TMPDIR
    // Sends one request line and reads one answer line. json::parse throws if the line is not
    // JSON.
    auto ask = [&](const nlohmann::json& request) {
        EXPECT_TRUE(child.send(request.dump()));
        std::string line;
        EXPECT_TRUE(child.read_line(line));
        return nlohmann::json::parse(line);
    };

    auto demo =
        ask({{"id", 1}, {"cmd", "parse_sample_reports"}, {"args", nlohmann::json::object()}});
    ASSERT_EQ(demo["ok"], true) << demo.dump();
    EXPECT_EQ(demo["value"]["ordersMonth"], "2026-08");
    EXPECT_EQ(demo["value"]["multiSkuOrders"].size(), 42u);
    // The child shares this test's TMPDIR, so its demo files land in demo_.
    EXPECT_EQ(names_in(demo_), (std::set<std::string>{"sample-orders.txt", "sample-payments.csv"}));

    const std::string saved = (root_ / "saved").string();
    auto paths = ask({{"id", 2}, {"cmd", "write_sample_files_to"}, {"args", {{"dir", saved}}}});
    // Whole dumps are compared, so the id, ok and value fields and the order of the paths must all
    // match.
    EXPECT_EQ(
        paths.dump(),
        nlohmann::json({{"id", 2},
                        {"ok", true},
                        {"value", {saved + "/sample-orders.txt", saved + "/sample-payments.csv"}}})
            .dump());
    auto preview = ask({{"id", 3},
                        {"cmd", "preview_orders_file"},
                        {"args", {{"path", saved + "/sample-orders.txt"}}}});
    EXPECT_EQ(preview["value"]["rows"], 415);
    EXPECT_EQ(preview["value"]["month"], "2026-08");
    preview = ask({{"id", 4},
                   {"cmd", "preview_transactions_file"},
                   {"args", {{"path", saved + "/sample-payments.csv"}}}});
    EXPECT_EQ(preview["value"]["rows"], 619);

    auto refused =
        ask({{"id", 5}, {"cmd", "write_sample_files_to"}, {"args", {{"dir", saved + "/missing"}}}});
    // A failed command answers with ok false and an error field instead of value, carrying the
    // same text as a direct call.
    EXPECT_EQ(refused.dump(), nlohmann::json({{"id", 5},
                                              {"ok", false},
                                              {"error", "Could not write " + saved +
                                                            "/missing/sample-orders.txt: No such "
                                                            "file or directory (os error 2)"}})
                                  .dump());
}

}  // namespace
}  // namespace zt
