// Reports saved again by another program, as the page meets them through zentally-headless:
// each variant of the resaved_files month previews and calculates as its original does, or both
// the preview and Calculate refuse it naming what happened to the file. Also the previews of the
// joined exports of resaved_cells, which count the rows the readers keep.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../lib/child_process.hpp"
#include "common/report_text.hpp"
#include "parser/preview.hpp"
#include "preview_files.hpp"

namespace zt {
namespace {

using testing::fixture_path;
using testing::ScratchDir;

// Fixture path under resaved_files. Each variant there is a resaved copy of orders.txt or
// transactions.csv.
std::string file(const std::string& name) {
    return fixture_path("resaved_files/" + name);
}

// Drives a child process over line-based JSON. Each call sends one request line and reads one
// answer line, so the calls must strictly alternate.
class Host {
public:
    // The tests pass the scratch directory as data_home.
    explicit Host(const std::string& data_home) : child_(data_home) {}

    // The answer's "value", or its "error" as a text.
    nlohmann::json ask(const std::string& command, const nlohmann::json& args) {
        // The id counts up from 0, one per request.
        const nlohmann::json request = {{"id", next_id_++}, {"cmd", command}, {"args", args}};
        EXPECT_TRUE(child_.send(request.dump()));
        std::string line;
        EXPECT_TRUE(child_.read_line(line));
        const nlohmann::json answer = nlohmann::json::parse(line);
        // Returns the value on success and the error otherwise. Callers can then compare either a
        // success object or an error string with a single EXPECT_EQ.
        return answer.at("ok").get<bool>() ? answer.at("value") : answer.at("error");
    }
    nlohmann::json preview_orders(const std::string& path) {
        return ask("preview_orders_file", {{"path", path}});
    }
    nlohmann::json preview_transactions(const std::string& path) {
        return ask("preview_transactions_file", {{"path", path}});
    }
    // The keys ordersReportPath and transactionsReportPath are the argument names this command is
    // sent with.
    nlohmann::json calculate(const std::string& orders, const std::string& transactions) {
        return ask("parse_amazon_reports",
                   {{"ordersReportPath", orders}, {"transactionsReportPath", transactions}});
    }

private:
    testing::Child child_;
    int next_id_ = 0;
};

// Appended to the refusals for encodings and header forms. The comma-separated orders case writes
// its own ending instead, naming the All Orders report.
const std::string kDownloadAgain =
    " Download the report again from Seller Central and use it as it is, without saving it in a "
    "spreadsheet program.";

TEST(ResavedFiles, EachVariantAnswersAsItsOriginalOrIsRefusedByBothPaths) {
    // Skips instead of failing when the headless binary has not been built.
    if (!std::filesystem::exists(testing::headless_binary())) {
        GTEST_SKIP() << "zentally-headless is not built";
    }
    ScratchDir dir;
    Host host(dir.path(""));
    const std::string orders = file("orders.txt");
    const std::string transactions = file("transactions.csv");
    // These are the baseline answers. The originals preview 6 and 9 rows and calculate a clean
    // report, and every accepted variant must match these JSON values exactly.
    const nlohmann::json orders_preview = host.preview_orders(orders);
    const nlohmann::json transactions_preview = host.preview_transactions(transactions);
    const nlohmann::json report = host.calculate(orders, transactions);
    ASSERT_TRUE(orders_preview.is_object()) << orders_preview;
    ASSERT_EQ(orders_preview.at("rows"), 6);
    ASSERT_TRUE(transactions_preview.is_object()) << transactions_preview;
    ASSERT_EQ(transactions_preview.at("rows"), 9);
    ASSERT_TRUE(report.is_object()) << report;
    ASSERT_TRUE(report.at("formatCheck").at("clean").get<bool>());

    struct Case {
        std::string variant;
        bool orders_slot;
        // Empty: the original's preview and report.
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"orders-utf16le.txt", true, ""},
        {"orders-utf16be.txt", true, ""},
        {"transactions-utf16le.csv", false, ""},
        {"transactions-utf16be.csv", false, ""},
        {"orders-windows-1252.txt", true,
         "Line 2 of the orders report is not UTF-8 text: the file was saved in another encoding, "
         "as a spreadsheet program may do, so its letters cannot be read." +
             kDownloadAgain},
        {"transactions-windows-1252.csv", false,
         "Line 7 of the transaction report is not UTF-8 text: the file was saved in another "
         "encoding, as a spreadsheet program may do, so its letters cannot be read." +
             kDownloadAgain},
        {"orders-utf16-damaged.txt", true,
         "The orders report is saved as UTF-16 text, but line 4 of it is damaged, so its letters "
         "cannot be read." +
             kDownloadAgain},
        {"transactions-unquoted-header.csv", false,
         "This transaction report was saved again in another form, as a spreadsheet program may "
         "do: its header row, on line 6, is not written as Amazon writes it, with every name in "
         "double quotes." +
             kDownloadAgain},
        {"transactions-resaved.csv", false,
         "This transaction report was saved again in another form, as a spreadsheet program may "
         "do: its header row, on line 6, is not written as Amazon writes it, with every name in "
         "double quotes." +
             kDownloadAgain},
        {"transactions-tab-separated.txt", false,
         "This transaction report was saved again in another form, as a spreadsheet program may "
         "do: its header row, on line 6, is not written as Amazon writes it, with every name in "
         "double quotes." +
             kDownloadAgain},
        {"orders-comma-separated.csv", true,
         "This orders report is comma-separated, but Amazon's All Orders report is "
         "tab-separated: the file was saved in another form, as a spreadsheet program may do. "
         "Download the All Orders report again from Seller Central and use it as it is, without "
         "saving it in a spreadsheet program."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const std::string path = file(c.variant);
        const nlohmann::json preview =
            c.orders_slot ? host.preview_orders(path) : host.preview_transactions(path);
        // A variant replaces only its own slot while the other slot keeps the original file, so
        // any difference can come only from the variant.
        const nlohmann::json calculated =
            c.orders_slot ? host.calculate(path, transactions) : host.calculate(orders, path);
        if (c.refusal.empty()) {
            EXPECT_EQ(preview, c.orders_slot ? orders_preview : transactions_preview);
            EXPECT_EQ(calculated, report);
            continue;
        }
        EXPECT_EQ(preview, c.refusal);
        // Calculate returns the same refusal behind a prefix naming the report. The preview and
        // Calculate therefore give one sentence between them.
        EXPECT_EQ(calculated, (c.orders_slot ? "Failed to parse orders report: "
                                             : "Failed to parse transactions report: ") +
                                  c.refusal);
    }
}

// Joined exports and a repeated header row count as no rows in the preview, as the readers pass
// over them; a second export with other columns is refused by both.
TEST(ResavedFiles, PreviewsCountTheRowsTheReadersKeep) {
    if (!std::filesystem::exists(testing::headless_binary())) {
        GTEST_SKIP() << "zentally-headless is not built";
    }
    ScratchDir dir;
    Host host(dir.path(""));
    // These previews use the resaved_cells fixtures, not resaved_files.
    const auto cells = [](const std::string& name) {
        return fixture_path("resaved_cells/" + name);
    };
    const nlohmann::json orders_preview = host.preview_orders(cells("orders.txt"));
    const nlohmann::json transactions_preview =
        host.preview_transactions(cells("transactions.csv"));
    ASSERT_EQ(orders_preview.at("rows"), 6);
    ASSERT_EQ(transactions_preview.at("rows"), 9);
    // The joined and repeated-header files must produce the original's whole preview, 6 rows
    // included, because the readers pass over the repeated header rows.
    for (const std::string name : {"orders-joined.txt", "orders-repeated-header.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(host.preview_orders(cells(name)), orders_preview);
    }
    for (const std::string name : {"transactions-joined.csv", "transactions-repeated-header.csv"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(host.preview_transactions(cells(name)), transactions_preview);
    }
    // The preview returns this sentence bare, and Calculate returns it after the orders prefix.
    const std::string other_columns =
        "This orders report is two reports joined together, and the second one, from line 5, has "
        "other columns than the first. Download one report for the whole period from Seller "
        "Central and use it as it is.";
    EXPECT_EQ(host.preview_orders(cells("orders-joined-other-columns.txt")), other_columns);
    EXPECT_EQ(host.calculate(cells("orders-joined-other-columns.txt"), cells("transactions.csv")),
              "Failed to parse orders report: " + other_columns);
}

// The UTF-16 text reads the same whatever the size of the reads, a surrogate pair or a code
// unit split between two of them included; seeking back converts it again from the start.
TEST(ResavedFiles, Utf16ReadsAsItsTextInPiecesOfAnySize) {
    const std::string original = testing::read_bytes(file("orders.txt"));
    ScratchDir dir;
    // A character outside the Basic Multilingual Plane is a surrogate pair.
    const std::string text = "\xEF\xBB\xBF" + original + "\xF0\x9F\x93\xA6 box\r\n";
    // The UTF-16LE mark FF FE is written directly, and the loop starts at byte 3 so the UTF-8 mark
    // is not encoded a second time. Reading must turn the FF FE mark back into the UTF-8 mark,
    // because read is compared with text.
    std::string utf16 = "\xFF\xFE";
    for (std::size_t i = 3; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t c = lead;
        std::size_t n = 1;
        // The lead byte gives the sequence length, and the mask keeps its payload bits: 3 bits of
        // a 4-byte lead, 4 of a 3-byte lead, 5 of a 2-byte lead. Bytes below 0xC0 stay single,
        // which assumes valid UTF-8 input.
        if (lead >= 0xF0) {
            c = lead & 0x07, n = 4;
        } else if (lead >= 0xE0) {
            c = lead & 0x0F, n = 3;
        } else if (lead >= 0xC0) {
            c = lead & 0x1F, n = 2;
        }
        // Each continuation byte adds its low six bits. For example, the lead 0xC3 gives 0x03, and
        // a following 0xA9 makes (0x03 << 6) | 0x29 = 0xE9.
        for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (text[i + k] & 0x3F);
        i += n;
        // Writes one 16-bit unit, low byte first, as little-endian requires.
        const auto unit = [&](unsigned u) {
            utf16.push_back(static_cast<char>(u & 0xFF));
            utf16.push_back(static_cast<char>(u >> 8));
        };
        // Subtracting 0x10000 leaves 20 bits: the high 10 go onto 0xD800 and the low 10 onto
        // 0xDC00. For example, 0x10400 becomes D801 DC00.
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    const std::string path = dir.write("orders.txt", utf16);
    // Pieces of 1, 2, 3 and 7 bytes split UTF-8 sequences across reads, while 4096 reads large
    // chunks.
    for (const std::size_t piece : {1, 2, 3, 7, 4096}) {
        SCOPED_TRACE(piece);
        auto stream = open_report_text(path);
        ASSERT_TRUE(stream.ok()) << stream.error();
        // The encoding is taken from the FF FE mark, and get() yields a FILE* that reads the
        // converted UTF-8.
        ASSERT_EQ(stream->encoding(), TextEncoding::utf16le);
        std::string read;
        std::vector<char> buffer(piece);
        for (std::size_t got; (got = std::fread(buffer.data(), 1, piece, stream->get())) > 0;) {
            read.append(buffer.data(), got);
        }
        EXPECT_FALSE(std::ferror(stream->get()));
        EXPECT_EQ(read, text);
        // Offset 3 of the converted stream is just past the three-byte mark, so the next 15 bytes
        // are the first column name. This only works if seeking converts again from the start.
        ASSERT_EQ(std::fseek(stream->get(), 3, SEEK_SET), 0);
        // Sixteen zero bytes leave a terminator after the 15 bytes read, which the std::string
        // construction relies on.
        buffer.assign(16, 0);
        ASSERT_EQ(std::fread(buffer.data(), 1, 15, stream->get()), 15u);
        EXPECT_EQ(std::string(buffer.data()), "amazon-order-id");
    }
    auto preview = preview_orders_file(path, 5);
    ASSERT_TRUE(preview.ok()) << preview.error();
    // The added line counts as a seventh row, one more than the original's 6.
    EXPECT_EQ(preview->rows, 7u);
}

}  // namespace
}  // namespace zt
