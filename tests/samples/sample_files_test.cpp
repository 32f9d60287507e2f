// The two sample reports checked line by line against every count and rule the demo is built on,
// read straight from the committed files (which must also be the bytes the program carries).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "parser/amazon_columns.hpp"
#include "samples/sample_reports.hpp"

namespace zt {
namespace {

using Fields = std::vector<std::string>;

// Reads a committed sample as raw bytes from the source tree in binary mode, so CR LF line ends
// reach the checks unchanged; if the file cannot be opened the result is an empty string, which
// then fails the byte comparisons.
std::string committed(std::string_view name) {
    std::ifstream in(std::string(ZT_SOURCE_DIR) + "/src/samples/data/" + std::string(name),
                     std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Splits at CR LF, asserting that no other line break occurs and that the text ends with one.
std::vector<std::string> crlf_lines(const std::string& text) {
    // An empty text yields no lines; for example "a\r\nb\r\n" gives {"a", "b"}, each line taken up
    // to its CR LF and the scan resuming two characters later.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "the last line has no CR LF";
        // Stops here rather than going on with npos: npos + 2 would wrap to 1 and restart the scan
        // near the front of the text.
        if (end == std::string::npos) break;
        std::string line = text.substr(start, end - start);
        // A lone CR or LF inside a line is caught here, since only the CR LF pair counts as a
        // break.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        lines.push_back(std::move(line));
        start = end + 2;
    }
    return lines;
}

// Splits at every tab, keeping empty fields: "a\t\tb" gives {"a", "", "b"}, a trailing tab gives a
// trailing empty field, and an empty line gives one empty field; the last field runs to the end
// because substr with npos takes the rest.
Fields split_tabs(const std::string& line) {
    Fields fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Every field of the payments file stands in double quotes and holds none itself.
Fields split_quoted(const std::string& line) {
    // Walks quote to quote: for "x","y" it finds the close at 2, takes x, checks the comma at 3,
    // restarts at 4 and stops when the second close is the last character. An empty field ""
    // yields an empty string, and a malformed line ends the split with the fields read so far.
    Fields fields;
    std::size_t at = 0;
    for (;;) {
        EXPECT_EQ(line[at], '"') << line;
        std::size_t close = line.find('"', at + 1);
        EXPECT_NE(close, std::string::npos) << line;
        if (close == std::string::npos) return fields;
        fields.push_back(line.substr(at + 1, close - at - 1));
        if (close + 1 == line.size()) return fields;
        EXPECT_EQ(line[close + 1], ',') << line;
        at = close + 2;
    }
}

// The empty string is not counted as digits, so an amount such as ".50" or "5." fails the shape
// check.
bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An amount with exactly two decimals, in paise; a test failure otherwise.
std::int64_t paise(const std::string& text) {
    // Accepted shape: an optional minus, an integer part with no leading zero unless it is the
    // single digit, a point, then exactly two digits. For example "-12.34" keeps the digits "1234"
    // and returns -1234, and "0.50" returns 50.
    std::string_view rest = text;
    if (rest.starts_with('-')) rest.remove_prefix(1);
    std::size_t point = rest.find('.');
    bool shaped = point != std::string_view::npos && point > 0 && rest.size() == point + 3 &&
                  all_digits(rest.substr(0, point)) && all_digits(rest.substr(point + 1)) &&
                  (point == 1 || rest[0] != '0');
    EXPECT_TRUE(shaped) << "amount '" << text << "'";
    std::string digits;
    for (char c : text) {
        if (c != '.' && c != '-') digits += c;
    }
    // The guard gives 0 when no digits remain, such as for "" or "-", after the shape failure has
    // already been recorded.
    std::int64_t value = digits.empty() ? 0 : std::stoll(digits);
    return text.starts_with('-') ? -value : value;
}

// paise * numerator / denominator to the nearest paisa, a half paisa going up (paise >= 0).
std::int64_t nearest_share(std::int64_t paise, std::int64_t numerator, std::int64_t denominator) {
    // Doubling both sides lets integer division round half up. For example, 1250 * 1 / 200 is
    // 6.25: (2500 + 200) / 400 = 6; 1300 / 200 is 6.5: (2600 + 200) / 400 = 7.
    return (2 * paise * numerator + denominator) / (2 * denominator);
}

// TCS is 1 % of the line's product sales, charged on an order and given back on a refund:
// within KARNATAKA as two equal halves in CGST and SGST, elsewhere whole in IGST.
void expect_tcs(const std::map<std::string, std::string>& f, std::int64_t sales) {
    // A positive sale is an order, so its TCS is charged and comes out negative; a negative sale
    // is a refund, so its TCS comes back positive.
    const std::int64_t sign = sales < 0 ? 1 : -1;
    // Rounding works on the magnitude so that half a paisa rounds away from zero for orders and
    // refunds alike.
    const std::int64_t magnitude = sales < 0 ? -sales : sales;
    const bool within = f.at("order state") == "KARNATAKA";
    // For example, sales of 46525 paise in KARNATAKA give halves of -(93050 + 200) / 400 = -233
    // each; elsewhere IGST is -(93050 + 100) / 200 = -465.
    const std::int64_t half = within ? sign * nearest_share(magnitude, 1, 200) : 0;
    EXPECT_EQ(paise(f.at("TCS-CGST")), half);
    EXPECT_EQ(paise(f.at("TCS-SGST")), half);
    EXPECT_EQ(paise(f.at("TCS-IGST")), within ? 0 : sign * nearest_share(magnitude, 1, 100));
}

// Rejects a leading UTF-8 byte order mark and any byte at or above 0x80, and requires that none of
// the listed substrings appears anywhere in the bytes.
void expect_ascii_without_bom(const std::string& bytes) {
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    for (std::string_view banned : {"@", "http", "www."}) {
        EXPECT_EQ(bytes.find(banned), std::string::npos) << banned;
    }
}

// One catalogue row per SKU. unit_price is in whole rupees (multiplied by 100 for paise below),
// gst_percent is the rate contained in the price, merchant selects the "Merchant" fulfillment
// channel, and lines/units are the exact counts the orders report must hold for the SKU.
struct SampleSku {
    std::string sku, asin, name;
    std::int64_t unit_price, gst_percent;
    bool merchant;
    int lines, units;
};

// The line counts here add up to 415, the number of order lines, and the units to 471, which is
// 359 single-unit lines plus 56 two-unit lines. The merchant SKUs' lines, 44 + 22 + 29 = 95, match
// the Merchant/Standard channel count.
const std::vector<SampleSku> skus = {
    {"KT-STEEL-1L", "B0C4SAMP01",
     "Stainless Steel Insulated Water Bottle 1L, Leak Proof, Hot & Cold", 549, 18, false, 48, 55},
    {"KT-CHOP-BRD", "B0C4SAMP02", "Bamboo Chopping Board Large with Juice Groove", 699, 18, false,
     31, 35},
    {"HM-CUSHN-16", "B0C4SAMP03", "Cotton Cushion Covers Set of 5, 16x16 inch, Jaipuri Print", 899,
     5, false, 47, 53},
    {"HM-DOORMAT", "B0C4SAMP04", "Anti-Skid Microfibre Door Mat 40x60cm, Machine Washable", 399, 12,
     true, 44, 54},
    {"KT-SPICE-12", "B0C4SAMP05", "Stainless Steel Masala Dabba 12 Compartment with Spoons", 1299,
     18, false, 28, 32},
    {"EL-CABLE-2M", "B0C4SAMP06", "Braided USB-C Fast Charging Cable 2m, 65W", 299, 18, false, 50,
     54},
    {"EL-MOUSE-WL", "B0C4SAMP07", "Wireless Mouse Silent Click, 2.4GHz, 1600 DPI", 649, 18, false,
     26, 31},
    {"BT-FACEWSH", "B0C4SAMP08", "Neem & Tea Tree Face Wash 150ml, Paraben Free", 249, 18, false,
     45, 50},
    {"BT-HAIROIL", "B0C4SAMP09", "Cold Pressed Onion Hair Oil 200ml with Comb Applicator", 399, 18,
     true, 22, 25},
    {"ST-NOTEBK-5", "B0C4SAMP10", "Ruled Notebook Pack of 5, A5, 172 Pages", 349, 12, true, 29, 32},
    {"TY-PUZZLE-1", "B0C4SAMP11", "Wooden Jigsaw Puzzle Set for Kids, 60 Pieces", 499, 12, false,
     24, 28},
    {"KT-LUNCH-3C", "B0C4SAMP12", "Insulated Lunch Box 3 Container Stainless Steel 1.2L", 1099, 18,
     false, 21, 22},
};

// The codes of the demo's fixed cost rows; every SKU of both files must have one.
const std::set<std::string> demo_cost_skus = {
    "KT-STEEL-1L", "KT-CHOP-BRD", "HM-CUSHN-16", "HM-DOORMAT",  "KT-SPICE-12", "EL-CABLE-2M",
    "EL-MOUSE-WL", "BT-FACEWSH",  "BT-HAIROIL",  "ST-NOTEBK-5", "TY-PUZZLE-1", "KT-LUNCH-3C",
};

// Linear search over the twelve rows. It returns null for an unknown code, which callers turn into
// an assertion failure; the pointer stays valid because skus is never changed.
const SampleSku* find_sku(const std::string& code) {
    for (const SampleSku& s : skus) {
        if (s.sku == code) return &s;
    }
    return nullptr;
}

// A copy of the parser's own column list, so the header row of the orders file must match it
// exactly, name for name and in order.
const std::vector<std::string> orders_header(kOrdersReportColumns.begin(),
                                             kOrdersReportColumns.end());

const std::vector<std::string> payments_header(kTransactionsReportColumns.begin(),
                                               kTransactionsReportColumns.end());

// Payments header entries 13 through 26, the fourteen columns the tests treat as amounts; "total"
// is among them, which is why the sum check skips it by name.
const std::vector<std::string> amount_columns(payments_header.begin() + 13,
                                              payments_header.begin() + 27);

using Minutes = std::chrono::sys_time<std::chrono::minutes>;

// field maps each column name to its raw text; purchased is the purchase date read back to minute
// precision.
struct OrderLine {
    std::map<std::string, std::string> field;
    Minutes purchased;
};

// The pointers point into the suite's orders_ vector, which is filled only once in SetUpTestSuite,
// so they stay valid in every test.
struct Order {
    std::vector<const OrderLine*> lines;
};

// at is the posted date/time to the second, after conversion from the 12-hour clock.
struct Payment {
    std::map<std::string, std::string> field;
    std::chrono::sys_seconds at;
};

// The year is fixed because both files cover only 2026.
std::chrono::sys_days day_of(int month, int day) {
    return std::chrono::sys_days(std::chrono::year(2026) / month / day);
}

// Reads both files once; every test below looks at the same parse.
class SampleFiles : public ::testing::Test {
protected:
    // Parses both files once for the whole suite into heap objects held by static pointers. The
    // parse checks the header rows, the field counts and the exact date formats, so any format
    // failure is reported during setup.
    static void SetUpTestSuite() {
        orders_bytes_ = new std::string(committed(sample_orders_name));
        payments_bytes_ = new std::string(committed(sample_payments_name));
        orders_ = new std::vector<OrderLine>();
        payments_ = new std::vector<Payment>();
        preamble_ = new std::vector<std::string>();

        // Row 0 is the header; every later row is one order line.
        std::vector<std::string> lines = crlf_lines(*orders_bytes_);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Fields fields = split_tabs(lines[i]);
            if (i == 0) {
                EXPECT_EQ(fields, orders_header);
                continue;
            }
            EXPECT_EQ(fields.size(), 35u) << lines[i];
            // Resizing to 35 lets the column loop index safely when a line has too few or too many
            // fields; that count failure has already been recorded on the line above.
            fields.resize(35);
            OrderLine line;
            for (std::size_t c = 0; c < 35; ++c) line.field[orders_header[c]] = fields[c];
            // Read, then written back in the one accepted form: any other form differs.
            const std::string& date = line.field["purchase-date"];
            int day = 0, hour = 0, minute = 0;
            // For "2026-08-05T14:07:00+00:00" this reads day 5, hour 14 and minute 7; the space
            // before T in the format also matches no whitespace at all.
            std::sscanf(date.c_str(), "2026-08-%d T%d:%d", &day, &hour, &minute);
            char canonical[40];
            // Rebuilding the string with zero padding, zero seconds and the +00:00 offset turns
            // any other spelling, another month or a stray suffix into a mismatch.
            std::snprintf(canonical, sizeof canonical, "2026-08-%02dT%02d:%02d:00+00:00", day, hour,
                          minute);
            EXPECT_EQ(date, canonical);
            line.purchased = std::chrono::time_point_cast<std::chrono::minutes>(
                day_of(8, day) + std::chrono::hours(hour) + std::chrono::minutes(minute));
            orders_->push_back(std::move(line));
        }

        lines = crlf_lines(*payments_bytes_);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Fields fields = split_quoted(lines[i]);
            // The payments file opens with eight one-field preamble rows, then the header row at
            // index 8, then 29-field data rows.
            if (i < 8) {
                EXPECT_EQ(fields.size(), 1u) << lines[i];
                // The empty() guard keeps the push safe when a broken preamble row split into no
                // fields.
                preamble_->push_back(fields.empty() ? "" : fields[0]);
                continue;
            }
            if (i == 8) {
                EXPECT_EQ(fields, payments_header);
                continue;
            }
            EXPECT_EQ(fields.size(), 29u) << lines[i];
            // Resizing to 29 makes fields[0] and the column loop safe after a count failure.
            fields.resize(29);
            Payment payment;
            for (std::size_t c = 0; c < 29; ++c) payment.field[payments_header[c]] = fields[c];
            int day = 0, hour = 0, minute = 0, second = 0;
            char month[4] = "", meridiem[3] = "";
            // For "5 Aug 2026 2:05:18 AM UTC" this reads day 5, month "Aug", hour 2, minute 5,
            // second 18 and "AM"; %3s and %2s stop at the buffer sizes.
            std::sscanf(fields[0].c_str(), "%d %3s 2026 %d:%d:%d %2s", &day, month, &hour, &minute,
                        &second, meridiem);
            char canonical[48];
            std::snprintf(canonical, sizeof canonical, "%d %s 2026 %d:%02d:%02d %s UTC", day, month,
                          hour, minute, second, meridiem);
            EXPECT_EQ(fields[0], canonical);
            const std::string_view mon = month, half = meridiem;
            EXPECT_TRUE(mon == "Aug" || mon == "Sep") << fields[0];
            EXPECT_TRUE(half == "AM" || half == "PM") << fields[0];
            EXPECT_TRUE(hour >= 1 && hour <= 12) << fields[0];
            // Converts to a 24-hour clock: 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes 13.
            hour = hour % 12 + (half == "PM" ? 12 : 0);
            // Only August and September are possible here, because the check above allows no other
            // month.
            payment.at = day_of(mon == "Aug" ? 8 : 9, day) + std::chrono::hours(hour) +
                         std::chrono::minutes(minute) + std::chrono::seconds(second);
            payments_->push_back(std::move(payment));
        }
    }

    // Frees the objects allocated in SetUpTestSuite once every test of the suite has run.
    static void TearDownTestSuite() {
        delete orders_bytes_;
        delete payments_bytes_;
        delete orders_;
        delete payments_;
        delete preamble_;
    }

    // Order id -> its lines in file order.
    static std::map<std::string, Order> orders_by_id() {
        // std::map keeps the orders sorted by id; each order's lines keep file order because lines
        // are pushed in that order.
        std::map<std::string, Order> orders;
        for (const OrderLine& line : *orders_) {
            orders[line.field.at("amazon-order-id")].lines.push_back(&line);
        }
        return orders;
    }

    static std::vector<const Payment*> payments_of(std::string_view type,
                                                   std::string_view description = {}) {
        // An empty description matches every description of the type.
        std::vector<const Payment*> found;
        for (const Payment& p : *payments_) {
            if (p.field.at("type") == type &&
                (description.empty() || p.field.at("description") == description)) {
                found.push_back(&p);
            }
        }
        return found;
    }

    // Static pointers so that one parse is shared by every test; they are null outside the suite's
    // lifetime.
    static std::string* orders_bytes_;
    static std::string* payments_bytes_;
    static std::vector<OrderLine>* orders_;
    static std::vector<Payment>* payments_;
    static std::vector<std::string>* preamble_;
};

std::string* SampleFiles::orders_bytes_ = nullptr;
std::string* SampleFiles::payments_bytes_ = nullptr;
std::vector<OrderLine>* SampleFiles::orders_ = nullptr;
std::vector<Payment>* SampleFiles::payments_ = nullptr;
std::vector<std::string>* SampleFiles::preamble_ = nullptr;

TEST_F(SampleFiles, CommittedFilesAreTheCarriedBytesInPlainAscii) {
    // The files on disk must equal, byte for byte, the copies the program carries.
    EXPECT_TRUE(*orders_bytes_ == sample_orders_bytes());
    EXPECT_TRUE(*payments_bytes_ == sample_payments_bytes());
    expect_ascii_without_bom(*orders_bytes_);
    expect_ascii_without_bom(*payments_bytes_);
    // 416 lines are 415 order lines plus the header; 628 are 619 payment lines plus eight preamble
    // rows and the header.
    EXPECT_EQ(crlf_lines(*orders_bytes_).size(), 416u);
    EXPECT_EQ(crlf_lines(*payments_bytes_).size(), 628u);
}

// The committed files are what the seeded generator writes, so they can be regenerated after a
// change to it and never drift from it.
TEST_F(SampleFiles, GeneratorWritesTheCommittedBytes) {
    // The test is skipped, not failed, when the interpreter is absent.
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    // The process id keeps concurrent runs apart, and remove_all clears leftovers from an earlier
    // run before the generator writes.
    const auto out = std::filesystem::temp_directory_path() /
                     ("zt_samples_generator_" + std::to_string(::getpid()));
    std::filesystem::remove_all(out);
    const std::string command = "/usr/bin/python3 '" + std::string(ZT_SOURCE_DIR) +
                                "/tools/samples/make_sample_reports.py' '" + out.string() +
                                "' > /dev/null";
    // A non-zero exit stops the test before it compares missing files.
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto read = [&](std::string_view name) {
        std::ifstream in(out / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    EXPECT_TRUE(read(sample_orders_name) == *orders_bytes_);
    EXPECT_TRUE(read(sample_payments_name) == *payments_bytes_);
    // The temporary directory is removed again after the comparison; a failed assertion above
    // leaves it behind until the next run clears it.
    std::filesystem::remove_all(out);
}

TEST_F(SampleFiles, OrdersAreGroupedByStatusAsTheDemoNeeds) {
    // 415 lines form 373 orders: 331 one-line orders plus 42 two-line ones make 331 + 84 = 415
    // lines.
    ASSERT_EQ(orders_->size(), 415u);
    auto orders = orders_by_id();
    EXPECT_EQ(orders.size(), 373u);

    std::map<std::size_t, int> by_size;
    struct Tally {
        int orders = 0, lines = 0;
    };
    std::map<std::string, Tally> by_status;
    std::set<std::string> item_ids;
    for (const auto& [id, order] : orders) {
        SCOPED_TRACE(id);
        // An order id is 19 characters: '4', '0', a digit from 2 to 8, a dash, seven digits, a
        // dash and seven more digits.
        EXPECT_TRUE(id.size() == 19 && id[0] == '4' && id[1] == '0' && id[2] >= '2' &&
                    id[2] <= '8' && id[3] == '-' && all_digits(id.substr(4, 7)) && id[11] == '-' &&
                    all_digits(id.substr(12)));
        ++by_size[order.lines.size()];
        // An order's status is taken from its first line; the loop below requires the others to
        // agree with it.
        const std::string& status = order.lines[0]->field.at("order-status");
        by_status[status].orders += 1;
        by_status[status].lines += static_cast<int>(order.lines.size());
        std::set<std::string> order_skus;
        for (const OrderLine* line : order.lines) {
            EXPECT_EQ(line->field.at("order-status"), status);
            EXPECT_EQ(line->field.at("purchase-date"), order.lines[0]->field.at("purchase-date"));
            EXPECT_EQ(line->field.at("item-status"),
                      status == "Cancelled" ? "Cancelled" : "Shipped");
            order_skus.insert(line->field.at("sku"));
            const std::string& item = line->field.at("order-item-id");
            EXPECT_TRUE(item.size() == 14 && all_digits(item)) << item;
            item_ids.insert(line->field.at("order-item-id"));
        }
        EXPECT_EQ(order_skus.size(), order.lines.size()) << "an order's lines have distinct SKUs";
        if (status == "Shipped") {
            // Orders still merely "Shipped" must have been bought on the 29th or later.
            auto day = std::chrono::year_month_day(
                std::chrono::floor<std::chrono::days>(order.lines[0]->purchased));
            EXPECT_GE(static_cast<unsigned>(day.day()), 29u);
        }
    }
    // Item ids are unique across all 415 lines, not only within an order.
    EXPECT_EQ(item_ids.size(), 415u);
    EXPECT_EQ(by_size, (std::map<std::size_t, int>{{1, 331}, {2, 42}}));

    struct Row {
        std::string status;
        int orders, lines;
    };
    // The order counts add up to 373 and the line counts to 415, so no status is left over.
    const std::vector<Row> statuses = {{"Shipped - Delivered to Buyer", 297, 330},
                                       {"Shipped", 39, 44},
                                       {"Shipped - Returned to Seller", 21, 25},
                                       {"Cancelled", 16, 16}};
    EXPECT_EQ(by_status.size(), statuses.size());
    for (const Row& row : statuses) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(by_status[row.status].orders, row.orders);
        EXPECT_EQ(by_status[row.status].lines, row.lines);
    }
}

TEST_F(SampleFiles, OrderLinesFollowTheColumnRules) {
    std::map<std::string, int> channel, quantity, prime, state_lines;
    std::set<std::string> domains;
    std::set<unsigned> days;
    const std::map<std::string, std::set<std::pair<std::string, std::string>>> places = {
        {"DELHI", {{"New Delhi", "110042"}}},
        {"RAJASTHAN", {{"Jaipur", "302020"}}},
        {"TELANGANA", {{"Hyderabad", "500084"}}},
        {"KARNATAKA", {{"Bengaluru", "560037"}, {"Mysuru", "570023"}}},
        {"ODISHA", {{"Bhubaneswar", "751024"}}},
        {"MAHARASHTRA", {{"Mumbai", "400072"}, {"Pune", "411014"}}},
        {"TAMIL NADU", {{"Chennai", "600096"}, {"Coimbatore", "641028"}}},
        {"KERALA", {{"Kochi", "682030"}}},
        {"GUJARAT", {{"Ahmedabad", "380015"}}},
        {"HARYANA", {{"Gurugram", "122018"}}},
        {"WEST BENGAL", {{"Kolkata", "700091"}}},
        {"UTTAR PRADESH", {{"Lucknow", "226010"}}},
    };
    std::map<std::string, std::pair<int, int>> per_sku;  // lines, units
    // It stays true only if no line within a day comes earlier than the one before it.
    bool sorted_within_days = true;
    // previous starts at the epoch, so the first line always passes the day check.
    Minutes previous{};
    for (const OrderLine& line : *orders_) {
        const auto& f = line.field;
        SCOPED_TRACE(f.at("amazon-order-id"));
        for (const char* empty : {"merchant-order-id", "order-channel", "url", "promotion-ids",
                                  "purchase-order-number", "price-designation"}) {
            EXPECT_EQ(f.at(empty), "") << empty;
        }
        auto day = std::chrono::floor<std::chrono::days>(line.purchased);
        EXPECT_GE(day, std::chrono::floor<std::chrono::days>(previous)) << "day by day";
        if (day == std::chrono::floor<std::chrono::days>(previous) && line.purchased < previous) {
            sorted_within_days = false;
        }
        previous = line.purchased;
        // 31 distinct day numbers in August means every day of the month has at least one order.
        days.insert(static_cast<unsigned>(std::chrono::year_month_day(day).day()));
        auto minutes = (line.purchased - day).count();
        // last-updated-date is two calendar days after purchase at the same clock time, so a
        // purchase at 2026-08-30T09:15 expects "2026-09-01T09:15:00+00:00".
        std::chrono::year_month_day updated(day + std::chrono::days(2));
        char expected[32];
        std::snprintf(expected, sizeof expected, "%04d-%02u-%02uT%02d:%02d:00+00:00",
                      static_cast<int>(updated.year()), static_cast<unsigned>(updated.month()),
                      static_cast<unsigned>(updated.day()), static_cast<int>(minutes / 60),
                      static_cast<int>(minutes % 60));
        EXPECT_EQ(f.at("last-updated-date"), expected);

        const SampleSku* sku = find_sku(f.at("sku"));
        ASSERT_NE(sku, nullptr) << f.at("sku");
        EXPECT_EQ(f.at("asin"), sku->asin);
        EXPECT_EQ(f.at("product-name"), sku->name);
        ++channel[f.at("fulfillment-channel") + "/" + f.at("ship-service-level")];
        EXPECT_EQ(f.at("fulfillment-channel"), sku->merchant ? "Merchant" : "Amazon");
        ++quantity[f.at("quantity")];
        int units = std::stoi(f.at("quantity"));
        per_sku[sku->sku].first += 1;
        per_sku[sku->sku].second += units;
        EXPECT_EQ(f.at("currency"), "INR");
        // For example, KT-STEEL-1L with quantity 2 expects 549 * 100 * 2 = 109800 paise.
        std::int64_t price = sku->unit_price * 100 * units;
        EXPECT_EQ(paise(f.at("item-price")), price);
        // The GST part of a GST-inclusive price, to the nearest paisa.
        std::int64_t tax = (2 * price * sku->gst_percent + 100 + sku->gst_percent) /
                           (2 * (100 + sku->gst_percent));
        EXPECT_EQ(paise(f.at("item-tax")), tax);
        for (const char* zero :
             {"shipping-price", "shipping-tax", "gift-wrap-price", "gift-wrap-tax",
              "item-promotion-discount", "ship-promotion-discount"}) {
            EXPECT_EQ(f.at(zero), "0.00") << zero;
        }
        EXPECT_EQ(f.at("ship-country"), "IN");
        EXPECT_EQ(f.at("is-business-order"), "false");
        EXPECT_EQ(f.at("is-iba"), "false");
        ++prime[f.at("is-prime")];
        domains.insert(f.at("sales-channel"));
        ++state_lines[f.at("ship-state")];
        auto place = places.find(f.at("ship-state"));
        ASSERT_NE(place, places.end()) << f.at("ship-state");
        // The city and postal code must form one of the pairs listed for the ship state.
        EXPECT_TRUE(place->second.contains({f.at("ship-city"), f.at("ship-postal-code")}));
    }
    EXPECT_FALSE(sorted_within_days) << "lines within a day come in no time order";
    EXPECT_EQ(days.size(), 31u);
    EXPECT_EQ(domains.size(), 1u);
    EXPECT_EQ(channel,
              (std::map<std::string, int>{{"Amazon/SecondDay", 320}, {"Merchant/Standard", 95}}));
    EXPECT_EQ(quantity, (std::map<std::string, int>{{"1", 359}, {"2", 56}}));
    EXPECT_EQ(prime, (std::map<std::string, int>{{"true", 167}, {"false", 248}}));
    // The state counts add up to 415 lines.
    EXPECT_EQ(state_lines, (std::map<std::string, int>{{"KARNATAKA", 69},
                                                       {"MAHARASHTRA", 59},
                                                       {"TAMIL NADU", 48},
                                                       {"TELANGANA", 34},
                                                       {"DELHI", 29},
                                                       {"RAJASTHAN", 29},
                                                       {"GUJARAT", 29},
                                                       {"HARYANA", 28},
                                                       {"WEST BENGAL", 26},
                                                       {"UTTAR PRADESH", 26},
                                                       {"ODISHA", 22},
                                                       {"KERALA", 16}}));
    for (const SampleSku& sku : skus) {
        SCOPED_TRACE(sku.sku);
        // operator[] inserts a zero pair for a SKU with no lines, so such a SKU fails the
        // comparison instead of throwing.
        EXPECT_EQ(per_sku[sku.sku], std::make_pair(sku.lines, sku.units));
        EXPECT_TRUE(demo_cost_skus.contains(sku.sku));
    }
    EXPECT_EQ(per_sku.size(), 12u);
}

TEST_F(SampleFiles, PaymentsPreambleAndLineKinds) {
    // The eighth preamble row is an empty quoted field, which reads as "".
    EXPECT_EQ(*preamble_,
              (std::vector<std::string>{
                  "Date Range Report", "Date Range: Aug 1, 2026 - Sep 22, 2026",
                  "Definitions:", "Date/Time: Posted date/time of the transaction",
                  "Type: Type of the transaction", "Order ID: The Amazon order identifier",
                  "Total: The total amount credited or debited for this transaction", ""}));
    // 619 data rows remain after the eight preamble rows and the header.
    ASSERT_EQ(payments_->size(), 619u);

    std::map<std::pair<std::string, std::string>, int> kinds;
    std::set<std::string> settlement_ids, domains;
    bool in_date_order = true;
    auto first = payments_->front().at, last = payments_->front().at;
    for (std::size_t i = 0; i < payments_->size(); ++i) {
        const Payment& p = (*payments_)[i];
        const std::string& type = p.field.at("type");
        std::string description = p.field.at("description");
        // Order and Refund lines must carry their SKU's product name; it is then replaced by one
        // placeholder so that every product counts as the same kind.
        if (type == "Order" || type == "Refund") {
            const SampleSku* sku = find_sku(p.field.at("sku"));
            ASSERT_NE(sku, nullptr) << p.field.at("sku");
            EXPECT_EQ(description, sku->name);
            description = "(product name)";
        }
        if (!p.field.at("sku").empty()) {
            EXPECT_TRUE(demo_cost_skus.contains(p.field.at("sku"))) << p.field.at("sku");
        }
        ++kinds[{type, description}];
        settlement_ids.insert(p.field.at("settlement id"));
        domains.insert(p.field.at("marketplace"));
        // A single line posted earlier than its predecessor is enough to clear the flag, and the
        // check below requires that to happen.
        if (i > 0 && p.at < (*payments_)[i - 1].at) in_date_order = false;
        first = std::min(first, p.at);
        last = std::max(last, p.at);
        const bool deferred = p.field.at("transaction status") == "Deferred";
        EXPECT_EQ(p.field.at("transaction status"), deferred ? "Deferred" : "Released");
        // A line's total is the sum of its amounts; a transfer carries the total alone, and a
        // deferred line only its product sales beside the total.
        if (deferred) continue;
        // For example, an order line's amounts, from product sales through the fees, must add up
        // to its total to the paisa.
        std::int64_t sum = 0;
        for (const std::string& column : amount_columns) {
            if (column == "total" || p.field.at(column).empty()) continue;
            EXPECT_NE(type, "Transfer") << column;
            sum += paise(p.field.at(column));
        }
        if (type != "Transfer") {
            EXPECT_EQ(paise(p.field.at("total")), sum) << i;
        }
    }
    EXPECT_FALSE(in_date_order);
    EXPECT_EQ(settlement_ids.size(), 1u);
    EXPECT_EQ(domains.size(), 1u);
    EXPECT_EQ(first, day_of(8, 1) + std::chrono::hours(2) + std::chrono::minutes(5) +
                         std::chrono::seconds(18));
    // Only the day of the last posting is fixed, not its time.
    EXPECT_EQ(std::chrono::floor<std::chrono::days>(last), day_of(9, 23));

    // The counts add up to the 619 lines.
    const std::map<std::pair<std::string, std::string>, int> expected = {
        {{"Order", "(product name)"}, 484},
        {{"Refund", "(product name)"}, 29},
        {{"Service Fee", "Easy Ship Weight Handling Fees"}, 86},
        {{"Service Fee", "Cost of Advertising"}, 14},
        {{"Service Fee", "Subscription"}, 1},
        {{"Service Fee", "FBA Inbound Pickup Service"}, 1},
        {{"Transfer", "Payment to bank account"}, 2},
        {{"FBA Inventory Fee", "FBA storage fee"}, 1},
        {{"Reimbursements", "FBA Inventory Reimbursement - Customer Return"}, 1},
    };
    EXPECT_EQ(kinds, expected);
}

// An amount column a line does not use stays empty; the ones it uses are filled, zero included
// (the state tax that does not apply, the FBA fee of a merchant-fulfilled SKU).
TEST_F(SampleFiles, EveryLineFillsOnlyTheAmountsItCarries) {
    // The lists must follow the payments header order, because the filled columns are collected in
    // amount_columns order and compared as vectors.
    const std::vector<std::string> order = {"product sales",
                                            "total sales tax liable(GST before adjusting TCS)",
                                            "TCS-CGST",
                                            "TCS-SGST",
                                            "TCS-IGST",
                                            "TDS (Section 194-O)",
                                            "selling fees",
                                            "fba fees",
                                            "other transaction fees",
                                            "total"};
    const std::vector<std::string> refund = {
        "product sales", "total sales tax liable(GST before adjusting TCS)",
        "TCS-CGST",      "TCS-SGST",
        "TCS-IGST",      "selling fees",
        "total"};
    const std::map<std::string, std::vector<std::string>> filled_by_kind = {
        {"Order", order},
        {"Order Deferred", {"product sales", "total"}},
        {"Refund", refund},
        {"Service Fee Easy Ship Weight Handling Fees", {"other transaction fees", "total"}},
        {"Service Fee Cost of Advertising", {"other", "total"}},
        {"Service Fee Subscription", {"other", "total"}},
        {"Service Fee FBA Inbound Pickup Service", {"other", "total"}},
        {"FBA Inventory Fee FBA storage fee", {"other", "total"}},
        {"Reimbursements FBA Inventory Reimbursement - Customer Return", {"other", "total"}},
        {"Transfer Payment to bank account", {"total"}},
    };
    std::set<std::string> seen;
    for (const Payment& p : *payments_) {
        const auto& f = p.field;
        std::string kind = f.at("type");
        // Order lines are split by status, and every type other than Order and Refund is keyed
        // with its description too, matching the keys of the table above.
        if (kind == "Order" && f.at("transaction status") == "Deferred") {
            kind += " Deferred";
        } else if (kind != "Order" && kind != "Refund") {
            kind += " " + f.at("description");
        }
        SCOPED_TRACE(kind + " " + f.at("date/time"));
        auto expected = filled_by_kind.find(kind);
        ASSERT_NE(expected, filled_by_kind.end());
        seen.insert(kind);
        std::vector<std::string> filled;
        for (const std::string& column : amount_columns) {
            if (!f.at(column).empty()) filled.push_back(column);
        }
        EXPECT_EQ(filled, expected->second);
    }
    // Every kind in the table must turn up at least once, so none of the expectations goes
    // untested.
    EXPECT_EQ(seen.size(), filled_by_kind.size());
}

TEST_F(SampleFiles, OrderAndRefundLinesMatchTheOrdersReport) {
    auto orders = orders_by_id();
    std::map<std::string, int> order_lines_by_id;
    // Counts Order lines by posting month and by whether their id is in the orders report, and
    // counts the deferred ones separately.
    int august_of_report = 0, september_of_report = 0, september_others = 0, deferred = 0,
        deferred_partial = 0;
    for (const Payment* p : payments_of("Order")) {
        const auto& f = p->field;
        const std::string& id = f.at("order id");
        SCOPED_TRACE(id);
        ++order_lines_by_id[id];
        auto month =
            std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(p->at)).month();
        auto found = orders.find(id);
        // Order ids missing from the orders report may appear only on September postings.
        if (found == orders.end()) {
            EXPECT_EQ(month, std::chrono::September);
            ++september_others;
        } else {
            ++(month == std::chrono::August ? august_of_report : september_of_report);
        }
        // A deferred line is posted on 27 August, released on 9 September, carries only product
        // sales and total, and leaves its account and location columns empty; its order was bought
        // on 24 August.
        if (f.at("transaction status") == "Deferred") {
            ++deferred;
            EXPECT_EQ(std::chrono::floor<std::chrono::days>(p->at), day_of(8, 27));
            EXPECT_TRUE(f.at("transaction release date").starts_with("9 Sep 2026 "));
            for (const std::string& column : amount_columns) {
                bool filled = column == "product sales" || column == "total";
                EXPECT_EQ(f.at(column).empty(), !filled) << column;
            }
            for (const char* empty :
                 {"account type", "fulfillment", "order city", "order state", "order postal"}) {
                EXPECT_EQ(f.at(empty), "") << empty;
            }
            ASSERT_NE(found, orders.end());
            EXPECT_EQ(std::chrono::floor<std::chrono::days>(found->second.lines[0]->purchased),
                      day_of(8, 24));
        } else {
            EXPECT_EQ(f.at("account type"), "Standard Orders");
            const SampleSku* sku = find_sku(f.at("sku"));
            ASSERT_NE(sku, nullptr);
            EXPECT_EQ(f.at("fulfillment"), sku->merchant ? "Seller" : "Amazon");
            std::int64_t sales = paise(f.at("product sales"));
            std::int64_t gst = paise(f.at("total sales tax liable(GST before adjusting TCS)"));
            expect_tcs(f, sales);
            // For example, sales of 46525 plus GST of 8375 make 54900, and (109800 + 1000) / 2000
            // = 55 paise is withheld.
            EXPECT_EQ(-paise(f.at("TDS (Section 194-O)")), nearest_share(sales + gst, 1, 1000))
                << "TDS is 0.1 % of the price";
            EXPECT_LT(paise(f.at("selling fees")), 0);
            if (sku->merchant) {
                EXPECT_EQ(f.at("fba fees"), "0.00");
            }
            // The expected fee is -3422 paise per unit, so quantity 2 gives -6844; only
            // merchant-fulfilled SKUs may be charged more than that.
            std::int64_t usual = -3422 * std::stoi(f.at("quantity"));
            std::int64_t other_fees = paise(f.at("other transaction fees"));
            EXPECT_TRUE(other_fees == usual || (sku->merchant && other_fees < usual))
                << f.at("other transaction fees");
        }

        if (found == orders.end()) continue;
        const auto& lines = found->second.lines;
        EXPECT_NE(lines[0]->field.at("order-status"), "Cancelled");
        // For a two-line order, only the first line's SKU is compared.
        EXPECT_EQ(f.at("sku"), lines[0]->field.at("sku"));
        int quantity = 0;
        std::int64_t sales = 0;
        for (const OrderLine* line : lines) {
            quantity += std::stoi(line->field.at("quantity"));
            // Product sales are the GST-exclusive price summed over the order's lines, for example
            // 54900 - 8375 = 46525 for one line.
            sales += paise(line->field.at("item-price")) - paise(line->field.at("item-tax"));
        }
        // The one deferred two-line order settles only its first line, so the expected quantity
        // and sales are reset to that line alone.
        if (f.at("transaction status") == "Deferred" && lines.size() == 2) {
            ++deferred_partial;
            quantity = std::stoi(lines[0]->field.at("quantity"));
            sales = paise(lines[0]->field.at("item-price")) - paise(lines[0]->field.at("item-tax"));
        }
        EXPECT_EQ(std::stoi(f.at("quantity")), quantity);
        EXPECT_EQ(paise(f.at("product sales")), sales);
        EXPECT_EQ(f.at("order state"),
                  f.at("transaction status") == "Deferred" ? "" : lines[0]->field.at("ship-state"));
    }
    // 484 distinct ids among the 484 Order lines means no id repeats; 297 + 52 + 135 = 484 by
    // month and source.
    EXPECT_EQ(order_lines_by_id.size(), 484u) << "one Order line per order id";
    EXPECT_EQ(august_of_report, 297);
    EXPECT_EQ(september_of_report, 52);
    EXPECT_EQ(september_others, 135);
    EXPECT_EQ(deferred, 3);
    EXPECT_EQ(deferred_partial, 1);

    std::set<std::string> refunded;
    std::map<std::chrono::month, int> refund_months;
    for (const Payment* p : payments_of("Refund")) {
        const auto& f = p->field;
        SCOPED_TRACE(f.at("order id"));
        // Refunds may come only for orders delivered to the buyer. A refund carries negative sales
        // and GST, returns selling fees, and its TCS comes back with a positive sign.
        refunded.insert(f.at("order id"));
        ++refund_months[std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(p->at))
                            .month()];
        auto found = orders.find(f.at("order id"));
        ASSERT_NE(found, orders.end());
        EXPECT_EQ(found->second.lines[0]->field.at("order-status"), "Shipped - Delivered to Buyer");
        EXPECT_LT(paise(f.at("product sales")), 0);
        EXPECT_LT(paise(f.at("total sales tax liable(GST before adjusting TCS)")), 0);
        EXPECT_GT(paise(f.at("selling fees")), 0);
        expect_tcs(f, paise(f.at("product sales")));
    }
    EXPECT_EQ(refunded.size(), 29u) << "one refund per order";
    EXPECT_EQ(refund_months, (std::map<std::chrono::month, int>{{std::chrono::August, 21},
                                                                {std::chrono::September, 8}}));

    // Orders without any payment line: the cancelled ones and eight delivered on 9 August.
    std::set<std::string> mentioned;
    // Collects every order id that any payment line mentions, whatever its type.
    for (const Payment& p : *payments_) mentioned.insert(p.field.at("order id"));
    int cancelled = 0, delivered_9_august = 0;
    for (const auto& [id, order] : orders) {
        if (mentioned.contains(id)) continue;
        // The 349 reported ids with Order lines, the 16 cancelled orders and the 8 from 9 August
        // together make up the 373 orders.
        const std::string& status = order.lines[0]->field.at("order-status");
        if (status == "Cancelled") {
            ++cancelled;
        } else {
            EXPECT_EQ(status, "Shipped - Delivered to Buyer") << id;
            EXPECT_EQ(std::chrono::floor<std::chrono::days>(order.lines[0]->purchased),
                      day_of(8, 9))
                << id;
            ++delivered_9_august;
        }
    }
    EXPECT_EQ(cancelled, 16);
    EXPECT_EQ(delivered_9_august, 8);
}

TEST_F(SampleFiles, ChargeLinesCarryTheNamedAmounts) {
    auto orders = orders_by_id();
    // Maps each distinct weight fee in paise to the number of lines that carry it.
    std::map<std::int64_t, int> weight_fees;
    int merchant_charges = 0;
    for (const Payment* p : payments_of("Service Fee", "Easy Ship Weight Handling Fees")) {
        const auto& f = p->field;
        SCOPED_TRACE(f.at("order id"));
        ASSERT_TRUE(orders.contains(f.at("order id")));
        const SampleSku* sku = find_sku(f.at("sku"));
        ASSERT_NE(sku, nullptr);
        // The bool adds 1 for each merchant SKU; the other 8 of the 86 charges fall on
        // Amazon-fulfilled SKUs.
        merchant_charges += sku->merchant;
        std::int64_t fee = paise(f.at("other transaction fees"));
        EXPECT_EQ(paise(f.at("total")), fee);
        ++weight_fees[fee];
        // The single largest charge must fall on ST-NOTEBK-5, posted on 22 August.
        if (fee == -30798) {
            EXPECT_EQ(f.at("sku"), "ST-NOTEBK-5");
            EXPECT_EQ(std::chrono::floor<std::chrono::days>(p->at), day_of(8, 22));
        }
    }
    EXPECT_EQ(merchant_charges, 78);
    // 40 + 25 + 20 + 1 makes the 86 lines that the kind count expects.
    EXPECT_EQ(weight_fees,
              (std::map<std::int64_t, int>{{-7316, 40}, {-6844, 25}, {-6136, 20}, {-30798, 1}}));

    std::int64_t august_ads = 0;
    std::map<std::chrono::month, int> ad_months;
    std::vector<std::chrono::sys_days> ad_days;
    for (const Payment* p : payments_of("Service Fee", "Cost of Advertising")) {
        std::int64_t amount = paise(p->field.at("other"));
        EXPECT_EQ(paise(p->field.at("total")), amount);
        // Each charge lies between 2284.00 and 3842.00 rupees.
        EXPECT_TRUE(amount <= -228400 && amount >= -384200) << amount;
        auto day = std::chrono::floor<std::chrono::days>(p->at);
        ad_days.push_back(day);
        auto month = std::chrono::year_month_day(day).month();
        ++ad_months[month];
        if (month == std::chrono::August) august_ads += amount;
    }
    // The file is not in date order, so the days are sorted before the first and last are checked.
    std::sort(ad_days.begin(), ad_days.end());
    ASSERT_EQ(ad_days.size(), 14u);
    EXPECT_EQ(ad_days.front(), day_of(8, 3));
    EXPECT_EQ(ad_days.back(), day_of(9, 22));
    EXPECT_EQ(ad_months, (std::map<std::chrono::month, int>{{std::chrono::August, 8},
                                                            {std::chrono::September, 6}}));
    // The eight August charges total 22298.00 rupees.
    EXPECT_EQ(august_ads, -2229800);

    struct Single {
        std::string type, description, column;
        int day_of_august;
        std::int64_t amount;
    };
    // Each single fee or reimbursement appears on one August day with its amount both in the named
    // column and as the total.
    const std::vector<Single> singles = {
        {"Service Fee", "Subscription", "other", 1, -117882},
        {"Service Fee", "FBA Inbound Pickup Service", "other", 12, -82600},
        {"FBA Inventory Fee", "FBA storage fee", "other", 7, -148736},
        {"Reimbursements", "FBA Inventory Reimbursement - Customer Return", "other", 20, 45018},
    };
    for (const Single& s : singles) {
        SCOPED_TRACE(s.description);
        auto found = payments_of(s.type, s.description);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(std::chrono::floor<std::chrono::days>(found[0]->at), day_of(8, s.day_of_august));
        EXPECT_EQ(paise(found[0]->field.at(s.column)), s.amount);
        EXPECT_EQ(paise(found[0]->field.at("total")), s.amount);
    }
    // Indexing [0] is safe here because the loop above has already asserted exactly one such line.
    const Payment* reimbursement = payments_of("Reimbursements")[0];
    EXPECT_EQ(reimbursement->field.at("sku"), "KT-STEEL-1L");
    EXPECT_TRUE(orders.contains(reimbursement->field.at("order id")));

    // Maps the day of August to the transfer's total in paise.
    std::map<int, std::int64_t> transfers;
    for (const Payment* p : payments_of("Transfer", "Payment to bank account")) {
        auto day = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(p->at));
        EXPECT_EQ(day.month(), std::chrono::August);
        transfers[static_cast<int>(static_cast<unsigned>(day.day()))] = paise(p->field.at("total"));
    }
    EXPECT_EQ(transfers, (std::map<int, std::int64_t>{{7, -10534700}, {21, -11348700}}));
}

}  // namespace
}  // namespace zt
