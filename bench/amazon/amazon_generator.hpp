/*
 * Writes a synthetic pair of marketplace reports from one seeded random stream and returns the
 * counts an analysis of them should reach. generate_amazon_reports builds a Generator whose run
 * writes both headers and then whole orders until the order-line target is met. Each order's lines
 * go to the orders sink and, when the order has an id, its transaction rows go to the transaction
 * sink. Next come the seller-account rows, then filler order rows dated after August until the
 * transaction-row target is met. Every choice is drawn from the one Rng in a fixed sequence, so
 * equal options give byte-identical files, and the summary counters grow as rows are written.
 */
#pragma once
// A seeded generator of Amazon India report pairs for one month, August 2026: an "All Orders"
// report (tab-separated) and a transaction report (preamble, then comma-separated with every
// field quoted), shaped like the program's sample files. It streams: nothing but a few counters
// and the current order stay in memory, whatever the size.
//
// The hostile mode mixes in what real exports carry and what the readers must survive: a
// byte-order mark, quoted delimiters, quotes and line breaks, "₹1,234.50" amounts, "Sept" dates,
// +05:30 offsets, state aliases, unknown columns and charges, refunds, reimbursements, deferred
// rows, weight-handling outliers and reversals, rows of the next month, orders without any
// transaction row, empty SKUs and order ids, orders of several SKUs and unreadable quantities.
//
// Alongside, it counts what the analysis must find (GeneratorSummary), by construction rather
// than by reading the files back.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "parser/amazon_columns.hpp"

namespace zt::bench {

struct GeneratorOptions {
    // Feeds the single Rng; the same seed with the same other options reproduces both files
    // exactly.
    std::uint64_t seed = 1;
    // Met exactly: run keeps making orders until this many lines exist, and make_order cuts an
    // order's line count to what is left.
    std::uint64_t order_lines = 1000;       // data lines of the orders report
    // run ends by writing filler order rows until at least this many rows have been emitted.
    std::uint64_t transaction_rows = 1000;  // data rows of the transaction report
    // When false, each hostile(...) check returns false without drawing, so the random stream, and
    // thus the whole output, differs between the two modes even for one seed.
    bool hostile = false;
    // SKUs in the catalogue, the twelve house SKUs among them; 0 for 12 + order_lines / 400, at
    // most 3,012. Orders draw from the whole catalogue, so nearly every SKU sells once the orders
    // are several times as many.
    std::uint64_t skus = 0;
};

// The constructor treats any skus option below this like 0 and falls back to the derived size;
// with 1,000,000 order lines that is 12 + 2,500 SKUs.
inline constexpr std::uint64_t kHouseSkus = 12;

struct GeneratorSummary {
    std::uint64_t order_lines = 0;
    std::uint64_t kept_order_lines = 0;  // lines with both an order id and a SKU
    std::uint64_t distinct_orders = 0;   // non-empty order ids
    std::uint64_t counted_orders = 0;    // ids with a kept line that is not cancelled
    std::int64_t units_sold = 0;         // quantities of non-cancelled lines with a SKU
    // Decided by the first line alone, so an order whose later lines were switched to shipped
    // still counts here, and may also count in counted_orders.
    std::uint64_t cancelled_orders = 0;  // ids whose first line is cancelled
    // Only ever incremented together with refund_rows and only for counted orders, so the two stay
    // equal.
    std::uint64_t returned_orders = 0;   // delivered orders with a refund row
    std::uint64_t multi_sku_orders = 0;  // ids whose lines hold two or more distinct SKUs
    std::uint64_t transaction_rows = 0;
    // Rows emitted for a counted order or an August account row, leaving out Transfer rows.
    std::uint64_t counted_transaction_rows = 0;
    std::uint64_t refund_rows = 0;
};

// Builds one line of JSON with camelCase keys in a fixed order; every value is an integer, so
// nothing needs quoting or escaping.
inline std::string summary_json(const GeneratorSummary& s) {
    std::string out = "{";
    // The value parameter is auto so the signed units_sold and the unsigned counters share one
    // lambda; last drops the trailing comma after the final key.
    auto field = [&](std::string_view key, auto value, bool last = false) {
        out += '"';
        out += key;
        out += "\":";
        out += std::to_string(value);
        if (!last) out += ',';
    };
    field("orderLines", s.order_lines);
    field("keptOrderLines", s.kept_order_lines);
    field("distinctOrders", s.distinct_orders);
    field("countedOrders", s.counted_orders);
    field("unitsSold", s.units_sold);
    field("cancelledOrders", s.cancelled_orders);
    field("returnedOrders", s.returned_orders);
    field("multiSkuOrders", s.multi_sku_orders);
    field("transactionRows", s.transaction_rows);
    field("countedTransactionRows", s.counted_transaction_rows);
    field("refundRows", s.refund_rows, true);
    out += "}\n";
    return out;
}

namespace detail {

// splitmix64: small, fast and the same on every platform.
class Rng {
public:
    // Any seed, 0 included, is usable, because next adds the increment to the state before mixing.
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // Each call advances the state by one fixed step and mixes it, so the n-th number depends
        // only on the seed and n.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // below(0) returns 0 without advancing the state; otherwise exactly one number is consumed.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }
    // True with probability per_mille / 1000.
    bool chance(std::uint64_t per_mille) { return below(1000) < per_mille; }

private:
    std::uint64_t state_;
};

// Buffered writer over a FILE*.
class Sink {
public:
    // The extra 4 KiB of capacity lets a typical append that crosses the flush threshold stay
    // within the reserved buffer.
    explicit Sink(std::FILE* file) : file_(file) { buffer_.reserve(kSize + 4096); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    // Flushing on destruction means the Generator's sinks empty their buffers even if run is not
    // reached.
    ~Sink() { flush(); }
    void put(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= kSize) flush();
    }
    // Unlike the string overload it never flushes; the buffer is written out by the next string
    // put that crosses the threshold, or by flush.
    void put(char c) { buffer_.push_back(c); }
    void flush() {
        if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
        buffer_.clear();
    }

private:
    // Flush threshold of 1 MiB.
    static constexpr std::size_t kSize = 1 << 20;
    std::FILE* file_;
    std::string buffer_;
};

struct Sku {
    std::string code;
    std::string asin;
    std::string name;
    std::int64_t price_paise;  // unit price, GST included
    int gst_percent;
    bool merchant;  // merchant-fulfilled: Easy Ship weight-handling fees
};

// Returns the twelve fixed house SKUs at indices 0 to 11, followed by `extra` generated ones;
// make_order relies on indices below 12 being the house SKUs.
inline std::vector<Sku> catalogue(std::uint64_t extra) {
    std::vector<Sku> skus = {
        {"KT-STEEL-1L", "B0C4SAMP01",
         "Stainless Steel Insulated Water Bottle 1L, Leak Proof, Hot & Cold", 54900, 18, false},
        {"KT-CHOP-BRD", "B0C4SAMP02", "Bamboo Chopping Board Large with Juice Groove", 69900, 18,
         false},
        {"HM-CUSHN-16", "B0C4SAMP03", "Cotton Cushion Covers Set of 5, 16x16 inch, Jaipuri Print",
         89900, 5, false},
        {"HM-DOORMAT", "B0C4SAMP04", "Anti-Skid Microfibre Door Mat 40x60cm, Machine Washable",
         39900, 12, true},
        {"KT-SPICE-12", "B0C4SAMP05", "Stainless Steel Masala Dabba 12 Compartment with Spoons",
         129900, 18, false},
        {"EL-CABLE-2M", "B0C4SAMP06", "Braided USB-C Fast Charging Cable 2m, 65W", 29900, 18,
         false},
        {"EL-MOUSE-WL", "B0C4SAMP07", "Wireless Mouse Silent Click, 2.4GHz, 1600 DPI", 64900, 18,
         false},
        {"BT-FACEWSH", "B0C4SAMP08", "Neem & Tea Tree Face Wash 150ml, Paraben Free", 24900, 18,
         false},
        {"BT-HAIROIL", "B0C4SAMP09", "Cold Pressed Onion Hair Oil 200ml with Comb Applicator",
         39900, 18, true},
        {"ST-NOTEBK-5", "B0C4SAMP10", "Ruled Notebook Pack of 5, A5, 172 Pages", 34900, 12, true},
        {"TY-PUZZLE-1", "B0C4SAMP11", "Wooden Jigsaw Puzzle Set for Kids, 60 Pieces", 49900, 12,
         false},
        {"KT-LUNCH-3C", "B0C4SAMP12", "Insulated Lunch Box 3 Container Stainless Steel 1.2L",
         109900, 18, false},
    };
    static constexpr std::array<std::string_view, 6> kinds = {
        "Cotton Kurta", "Steel Tiffin", "Phone Stand", "Yoga Mat", "LED Desk Lamp", "Tea Sampler"};
    for (std::uint64_t i = 0; i < extra; ++i) {
        char code[32];
        char asin[32];
        std::snprintf(code, sizeof code, "GN-%05llu", static_cast<unsigned long long>(i));
        std::snprintf(asin, sizeof asin, "B0G%07llu", static_cast<unsigned long long>(i));
        std::string name(kinds[i % kinds.size()]);
        name += ", Variant " + std::to_string(i);
        // Prices repeat every 40 SKUs from 199.00 to 1,174.00 rupees (i = 39 gives 19900 + 39 ×
        // 2500 = 117400 paise); GST is 5% for every third SKU and 18% otherwise, and every fourth
        // SKU is merchant-fulfilled. For i = 0 this gives "GN-00000", "B0G0000000", "Cotton Kurta,
        // Variant 0", 5%, merchant.
        skus.push_back({code, asin, name, 19900 + static_cast<std::int64_t>(i % 40) * 2500,
                        i % 3 == 0 ? 5 : 18, i % 4 == 0});
    }
    return skus;
}

struct Place {
    std::string_view state;
    std::string_view city;
    std::string_view postal;
    // Selects the intra-state TCS split in order_transactions: Karnataka rows split the tax into
    // CGST and SGST, while all other states get IGST.
    bool karnataka;
};

// Two of the fifteen entries are Karnataka, so a uniformly drawn place is intra-state two times in
// fifteen.
inline constexpr std::array<Place, 15> kPlaces = {{
    {"KARNATAKA", "Bengaluru", "560037", true},
    {"MAHARASHTRA", "Mumbai", "400072", false},
    {"TAMIL NADU", "Chennai", "600096", false},
    {"TELANGANA", "Hyderabad", "500084", false},
    {"DELHI", "New Delhi", "110042", false},
    {"RAJASTHAN", "Jaipur", "302020", false},
    {"GUJARAT", "Ahmedabad", "380015", false},
    {"HARYANA", "Gurugram", "122018", false},
    {"WEST BENGAL", "Kolkata", "700091", false},
    {"UTTAR PRADESH", "Lucknow", "226010", false},
    {"ODISHA", "Bhubaneswar", "751024", false},
    {"KERALA", "Kochi", "682030", false},
    {"PUDUCHERRY", "Puducherry", "605001", false},
    {"KARNATAKA", "Mysuru", "570023", true},
    {"MAHARASHTRA", "Pune", "411014", false},
}};

// What a seller's export writes instead of the canonical name, now and then.
inline std::string_view state_alias(std::string_view state, std::uint64_t pick) {
    // Returns an empty view for states without an alias, and the caller then keeps the canonical
    // name; pick only chooses among the listed spellings.
    if (state == "TAMIL NADU")
        return std::array<std::string_view, 3>{"TN", "tamil nadu", "Tamilnadu"}[pick % 3];
    if (state == "TELANGANA") return std::array<std::string_view, 2>{"TG", "telangana"}[pick % 2];
    if (state == "ODISHA") return "Orissa";
    if (state == "DELHI")
        return std::array<std::string_view, 2>{"New Delhi", "new-delhi"}[pick % 2];
    if (state == "PUDUCHERRY") return "Pondicherry";
    if (state == "KARNATAKA") return "  karnataka  ";
    if (state == "UTTAR PRADESH") return "uttar   pradesh";
    return "";
}

constexpr std::int64_t kAugustStart = 1785542400;  // 2026-08-01 00:00:00 UTC
constexpr std::int64_t kDay = 86400;

struct Civil {
    int year;
    unsigned month;
    unsigned day;
    unsigned hour;
    unsigned minute;
    unsigned second;
};

inline Civil civil(std::int64_t seconds) {
    // Floors rather than truncates, so `rest` stays within 0 to 86399 even for negative input: -1
    // gives day -1 and rest 86399.
    std::int64_t days = seconds >= 0 ? seconds / kDay : (seconds - kDay + 1) / kDay;
    std::int64_t rest = seconds - days * kDay;
    // Days since 1970-01-01 to a calendar date (proleptic Gregorian).
    std::int64_t z = days + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // Adds one to the year for January and February, because the March-based count places them at
    // the end of the previous year.
    return {static_cast<int>(y + (m <= 2)),
            m,
            d,
            static_cast<unsigned>(rest / 3600),
            static_cast<unsigned>(rest % 3600 / 60),
            static_cast<unsigned>(rest % 60)};
}

inline bool in_august(std::int64_t seconds) {
    // Half-open range from 1 August 00:00 UTC up to, but not including, 1 September 00:00 UTC.
    return seconds >= kAugustStart && seconds < kAugustStart + 31 * kDay;
}

// Writes exactly two digits with a leading zero, so 7 becomes "07"; only the last two digits of a
// larger value appear.
inline void append_2(std::string& out, unsigned v) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

// "2026-08-01T20:29:00+00:00", or the same instant written in India's +05:30.
inline void append_iso(std::string& out, std::int64_t seconds, bool india) {
    // 19800 seconds is 5 h 30 min. The clock fields are shifted and the suffix names the offset,
    // so both forms denote the same instant: 20:29 UTC becomes 01:59 on the next day +05:30.
    Civil c = civil(seconds + (india ? 19800 : 0));
    out += std::to_string(c.year);
    out += '-';
    append_2(out, c.month);
    out += '-';
    append_2(out, c.day);
    out += 'T';
    append_2(out, c.hour);
    out += ':';
    append_2(out, c.minute);
    out += ':';
    append_2(out, c.second);
    out += india ? "+05:30" : "+00:00";
}

// "1 Aug 2026 2:05:18 AM UTC"; September as "Sept" in the hostile mode, as Amazon India writes it.
inline void append_report_date(std::string& out, std::int64_t seconds, bool sept) {
    static constexpr std::array<std::string_view, 12> months = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Civil c = civil(seconds);
    out += std::to_string(c.day);
    out += ' ';
    // Only month 9 is affected; every other month keeps its three-letter name in both modes.
    out += (c.month == 9 && sept) ? std::string_view("Sept") : months[c.month - 1];
    out += ' ';
    out += std::to_string(c.year);
    out += ' ';
    // Converts to a 12-hour clock: hour 0 becomes 12 AM, 12 becomes 12 PM and 14 becomes 2 PM. The
    // day and hour are not padded, but minutes and seconds are.
    unsigned h12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
    out += std::to_string(h12);
    out += ':';
    append_2(out, c.minute);
    out += ':';
    append_2(out, c.second);
    out += c.hour < 12 ? " AM UTC" : " PM UTC";
}

// Paise as rupees with two decimals: -1234.50. With `grouped`, "₹1,234.50".
inline void append_money(std::string& out, std::int64_t paise, bool grouped = false) {
    // The sign is written before the rupee symbol, and the rest works on the absolute value, so
    // -123450 becomes "-1234.50".
    if (paise < 0) {
        out += '-';
        paise = -paise;
    }
    std::string rupees = std::to_string(paise / 100);
    if (grouped) {
        out += "\xE2\x82\xB9";  // ₹
        // Indian grouping: the last three digits, then pairs.
        std::string g;
        std::size_t n = rupees.size();
        for (std::size_t i = 0; i < n; ++i) {
            g += rupees[i];
            std::size_t left = n - 1 - i;
            // A comma goes after a digit when three digits remain, or when an even number more
            // than three remain. For "1234567" this marks positions with 5 and 3 digits left,
            // giving "12,34,567", and 123456789 paise prints as "₹12,34,567.89".
            if (left > 0 && (left == 3 || (left > 3 && (left - 3) % 2 == 0))) g += ',';
        }
        out += g;
    } else {
        out += rupees;
    }
    out += '.';
    // The paise part is non-negative here because the sign was stripped above.
    append_2(out, static_cast<unsigned>(paise % 100));
}

// Takes a rate in hundredths of a percent and rounds half up for non-negative amounts:
// percent_of(54900, 800) = (43,920,000 + 5,000) / 10,000 = 4392, which is 8% of 549.00.
inline std::int64_t percent_of(std::int64_t paise, std::int64_t per_ten_thousand) {
    return (paise * per_ten_thousand + 5000) / 10000;
}

struct Line {
    std::string order_id;
    std::string status;
    // An index into the generator's catalogue, not a SKU code.
    std::size_t sku = 0;
    // When false, the SKU column is written blank in both reports, and the line is left out of
    // kept lines, units sold and the distinct-SKU count.
    bool has_sku = true;
    std::string quantity_text;
    std::int64_t quantity = 0;  // as the reader reads the text
    std::int64_t units = 1;     // what the line really holds, for the prices
    bool cancelled = false;
};

// One transaction row; amounts in paise, absent when zero-and-empty.
struct TxRow {
    std::int64_t at = 0;
    bool iso_india = false;
    std::string_view type;
    std::string order_id;
    std::string sku;
    std::string description;
    std::string quantity;
    // When null, or when the row is deferred, emit leaves all five location columns blank.
    const Place* place = nullptr;
    bool merchant = false;
    std::int64_t product_sales = 0, gst = 0, tcs_cgst = 0, tcs_sgst = 0, tcs_igst = 0, tds = 0,
                 selling = 0, fba = 0, other_tx = 0, other = 0, total = 0;
    bool order_amounts = false;  // write the order columns even when zero
    bool grouped_sales = false;
    std::string_view status = "Released";
    bool deferred = false;
};

class Generator {
public:
    // The catalogue size comes from the options before any random draw, so it never consumes
    // randomness.
    Generator(const GeneratorOptions& options, std::FILE* orders, std::FILE* transactions)
        : opt_(options),
          rng_(options.seed),
          orders_(orders),
          tx_(transactions),
          skus_(catalogue(options.skus >= kHouseSkus
                              ? options.skus - kHouseSkus
                              : std::min<std::uint64_t>(3000, options.order_lines / 400))) {}

    // The steps must run in this order: both headers come first, orders are written before the
    // account rows, and filler rows come last, only to top up the transaction count to its target.
    GeneratorSummary run() {
        write_orders_header();
        write_transactions_header();
        // Room for the month's account rows, written at the end.
        reserve_ = std::min<std::uint64_t>(opt_.transaction_rows, 40);
        std::uint64_t order_number = 0;
        while (summary_.order_lines < opt_.order_lines) {
            make_order(order_number++);
        }
        write_account_rows();
        // The rest of the rows: orders of September that the orders report does not hold.
        while (summary_.transaction_rows < opt_.transaction_rows) {
            // The order number keeps rising past the last real order, so filler ids still differ
            // from the real ones in their last group as long as numbers stay below ten million.
            september_order_row(order_number++);
        }
        orders_.flush();
        tx_.flush();
        return summary_;
    }

private:
    // The mode is tested first, so nothing is drawn when hostile mode is off.
    bool hostile(std::uint64_t per_mille) { return opt_.hostile && rng_.chance(per_mille); }

    std::string order_id(std::uint64_t n) {
        char buf[32];
        // The format is three digits from 402 to 408 (n mod 7), then seven random digits, then n
        // mod 10,000,000 padded to seven. For example, n = 9 gives "404-…-0000009", so ids for
        // order numbers below ten million differ in their last group.
        std::snprintf(buf, sizeof buf, "%03llu-%07llu-%07llu",
                      static_cast<unsigned long long>(402 + n % 7),
                      static_cast<unsigned long long>(rng_.below(10000000)),
                      static_cast<unsigned long long>(n % 10000000));
        return buf;
    }

    void write_orders_header() {
        std::string h;
        if (opt_.hostile) h += "\xEF\xBB\xBF";
        for (std::size_t i = 0; i < zt::kOrdersReportColumns.size(); ++i) {
            if (i) h += '\t';
            // Exports differ in letter case; the reader normalises it.
            h += (opt_.hostile && zt::kOrdersReportColumns[i] == "sku")
                     ? std::string_view("SKU")
                     : zt::kOrdersReportColumns[i];
        }
        // This extra header column lines up with the extra trailing field that write_order_lines
        // adds to each line in hostile mode.
        if (opt_.hostile) h += "\tgift-message-text";
        h += "\r\n";
        orders_.put(h);
    }

    void write_transactions_header() {
        std::string h;
        if (opt_.hostile) h += "\xEF\xBB\xBF";
        // Each preamble line, the empty last one included, is written as a single quoted field
        // ending in CRLF, ahead of the real header.
        for (std::string_view line :
             {"Date Range Report", "Date Range: Aug 1, 2026 - Sep 22, 2026",
              "Definitions:", "Date/Time: Posted date/time of the transaction",
              "Type: Type of the transaction", "Order ID: The Amazon order identifier",
              "Total: The total amount credited or debited for this transaction", ""}) {
            h += '"';
            h += line;
            h += "\"\r\n";
        }
        for (std::size_t i = 0; i < zt::kTransactionsReportColumns.size(); ++i) {
            if (i) h += ',';
            h += '"';
            h += zt::kTransactionsReportColumns[i];
            h += '"';
        }
        // This extra header column lines up with the extra field that emit writes in hostile mode.
        if (opt_.hostile) h += ",\"points granted\"";
        h += "\r\n";
        tx_.put(h);
    }

    std::string_view pick_status() {
        // Cumulative per-mille cut-offs: 78% delivered, 8% shipped, 5% returned, 5% cancelled,
        // 1.5% pending, 1% out for delivery, 0.5% rejected and 1% still shipping.
        std::uint64_t r = rng_.below(1000);
        if (r < 780) return "Shipped - Delivered to Buyer";
        if (r < 860) return "Shipped";
        if (r < 910) return "Shipped - Returned to Seller";
        if (r < 960) return "Cancelled";
        if (r < 975) return "Pending";
        if (r < 985) return "Shipped - Out for Delivery";
        if (r < 990) return "Shipped - Rejected by Buyer";
        return "Shipping";
    }

    void quantity_of(Line& line) {
        std::uint64_t r = rng_.below(1000);
        // One unit 86% of the time, two 13% of the time, three 1% of the time.
        line.units = r < 860 ? 1 : (r < 990 ? 2 : 3);
        line.quantity = line.units;
        line.quantity_text = std::to_string(line.units);
        // In 0.8% of hostile lines the text is rewritten. "2.0", an empty field and "two" set
        // quantity to 0, which the summary then counts as no units sold. "+2" and " 2 " keep their
        // value, and the prices still use the real units.
        if (hostile(8)) {
            switch (rng_.below(5)) {
                case 0:
                    line.quantity_text = std::to_string(line.units) + ".0";
                    line.quantity = 0;
                    break;
                case 1:
                    line.quantity_text.clear();
                    line.quantity = 0;
                    break;
                case 2:
                    line.quantity_text = "+" + std::to_string(line.units);
                    break;
                case 3:
                    line.quantity_text = " " + std::to_string(line.units) + " ";
                    break;
                default:
                    line.quantity_text = "two";
                    line.quantity = 0;
                    break;
            }
        }
    }

    void make_order(std::uint64_t n) {
        std::uint64_t lines_left = opt_.order_lines - summary_.order_lines;
        std::uint64_t r = rng_.below(1000);
        std::uint64_t count = r < 880 ? 1 : (r < 980 ? 2 : 3);
        count = std::min(count, lines_left);

        bool no_id = hostile(1);
        std::string id = no_id ? std::string() : order_id(n);
        std::string status(pick_status());

        // Orders come day by day through August; a few in the first days of September.
        std::int64_t at = kAugustStart +
                          static_cast<std::int64_t>(summary_.order_lines * 31 * kDay /
                                                    std::max<std::uint64_t>(1, opt_.order_lines)) +
                          static_cast<std::int64_t>(rng_.below(kDay));
        // 1% of hostile orders move to 1–2 September; they still get order lines and rows like any
        // other order.
        if (hostile(10))
            at = kAugustStart + 31 * kDay + static_cast<std::int64_t>(rng_.below(2 * kDay));
        bool india = opt_.hostile && rng_.chance(200);
        // An undated order prints "31/31/2026" instead of its first timestamp.
        bool undated = hostile(1);

        const Place& place = kPlaces[rng_.below(kPlaces.size())];
        std::string ship_state(place.state);
        // 15% of hostile orders write an alias for the state, when the state has one.
        if (opt_.hostile && rng_.chance(150)) {
            std::string_view alias = state_alias(place.state, rng_.next());
            if (!alias.empty()) ship_state = alias;
        }
        if (hostile(3)) ship_state.clear();

        std::vector<Line> lines(count);
        std::vector<std::size_t> used;
        for (std::uint64_t i = 0; i < count; ++i) {
            Line& line = lines[i];
            line.order_id = id;
            line.status = status;
            // A seller-cancelled first line with the rest shipped, as exports show it.
            if (i > 0 && status == "Cancelled" && hostile(300)) line.status = "Shipped";
            // Matching "ancel" catches "Cancelled"; every other status that pick_status returns
            // lacks that text.
            line.cancelled = line.status.find("ancel") != std::string::npos;
            do {
                // Half the lines sell one of the twelve house SKUs.
                line.sku = static_cast<std::size_t>(rng_.chance(500) ? rng_.below(12)
                                                                     : rng_.below(skus_.size()));
            } while (count <= skus_.size() &&
                     std::find(used.begin(), used.end(), line.sku) != used.end() &&
                     !(i > 0 && hostile(100)));
            // Applied after the redraw loop, so it can repeat the first SKU even when the loop
            // found a fresh one. The distinct count below still sees one SKU.
            if (i > 0 && hostile(50)) line.sku = lines[0].sku;  // two lines of one SKU
            used.push_back(line.sku);
            line.has_sku = !hostile(3);
            quantity_of(line);
        }

        // Summary, from the same rules the analysis applies.
        summary_.order_lines += count;
        bool counted = false;
        std::vector<std::size_t> distinct;
        for (const Line& line : lines) {
            // Units count even for lines without an order id; only a blank SKU or cancellation
            // excludes them. Unreadable quantities add 0 here.
            if (line.has_sku && !line.cancelled) summary_.units_sold += line.quantity;
            // Kept lines, and the distinct SKUs behind multi_sku_orders, need both an id and a
            // SKU.
            if (!id.empty() && line.has_sku) {
                ++summary_.kept_order_lines;
                if (!line.cancelled) counted = true;
                if (std::find(distinct.begin(), distinct.end(), line.sku) == distinct.end())
                    distinct.push_back(line.sku);
            }
        }
        if (!id.empty()) {
            ++summary_.distinct_orders;
            if (counted) ++summary_.counted_orders;
            // Counts the order as cancelled even when its first line has no SKU and so is not
            // kept.
            if (lines[0].cancelled) ++summary_.cancelled_orders;
            if (distinct.size() >= 2) ++summary_.multi_sku_orders;
        }

        write_order_lines(lines, at, india, undated, ship_state, place);
        // Orders without an id never get transaction rows. `counted` decides whether their rows
        // enter counted_transaction_rows.
        if (!id.empty()) order_transactions(lines, at, place, counted);
    }

    void write_order_lines(const std::vector<Line>& lines, std::int64_t at, bool india,
                           bool undated, const std::string& ship_state, const Place& place) {
        std::string s;
        for (const Line& line : lines) {
            const Sku& sku = skus_[line.sku];
            std::int64_t price = sku.price_paise * line.units;
            // Takes the GST part out of the tax-inclusive price with integer division: 54900 at
            // 18% gives 5,490,000 / 118 = 46525, so the tax is 8375, printed "83.75".
            std::int64_t tax = price - price * 100 / (100 + sku.gst_percent);
            s.clear();
            s += line.order_id;
            // The doubled tab leaves the second column empty.
            s += "\t\t";
            if (undated) {
                s += "31/31/2026";
            } else {
                append_iso(s, at, india);
            }
            s += '\t';
            // The second timestamp is always two days after the first, even when the first is
            // undated.
            append_iso(s, at + 2 * kDay, india);
            s += '\t';
            s += line.status;
            s += sku.merchant ? "\tMerchant\tAmazon.in\t\t\tStandard\t"
                              : "\tAmazon\tAmazon.in\t\t\tSecondDay\t";
            if (opt_.hostile && rng_.chance(20)) {
                // A product name with a tab, a line break and a quote inside its quotes.
                s += '"';
                s += sku.name;
                // The appended text ends the field with a doubled quote and then the closing
                // quote, so the field opens and closes properly and holds a tab, a newline and two
                // escaped quotes.
                s += "\t(Pack)\nGift \"\"Edition\"\"\"";
            } else {
                s += sku.name;
            }
            s += '\t';
            if (line.has_sku) s += sku.code;
            s += '\t';
            s += sku.asin;
            s += line.cancelled ? "\tCancelled\t" : "\tShipped\t";
            s += line.quantity_text;
            s += "\tINR\t";
            // A cancelled line shows 0.00 half the time; that draw happens only for cancelled
            // lines. The grouped format needs hostile mode, a price of at least ₹1,000.00 and a
            // 10% chance.
            append_money(s, line.cancelled && rng_.chance(500) ? 0 : price,
                         opt_.hostile && price >= 100000 && rng_.chance(100));
            s += '\t';
            append_money(s, tax);
            s += "\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t";
            s += place.city;
            s += '\t';
            s += ship_state;
            s += '\t';
            s += place.postal;
            s += "\tIN\t\tfalse\t\t\tfalse\t";
            char item[24];
            // Fourteen-digit item id: 10^13 + seven times the running line total + 0 to 6.
            std::snprintf(item, sizeof item, "%014llu",
                          static_cast<unsigned long long>(
                              10000000000000ull + summary_.order_lines * 7 + rng_.below(7)));
            s += item;
            s += rng_.chance(400) ? "\ttrue" : "\tfalse";
            // In hostile mode, 1% of lines get a gift message and the rest an empty field, so each
            // line still matches the extra header column.
            if (opt_.hostile) s += rng_.chance(10) ? "\tHappy birthday, Asha" : "\t";
            s += "\r\n";
            orders_.put(s);
        }
    }

    bool room(std::uint64_t rows) {
        // Checks that `rows` more rows would still leave the reserve free. With a target of 1,000,
        // a reserve of 40 and 950 rows written, room(4) holds (994 ≤ 1000); at 957 rows it fails.
        return summary_.transaction_rows + rows + reserve_ <= opt_.transaction_rows;
    }

    void order_transactions(const std::vector<Line>& lines, std::int64_t at, const Place& place,
                            bool counted) {
        const Line& first = lines[0];
        const Sku& sku = skus_[first.sku];
        // All transaction rows depend on the first line: its status, its SKU's fulfilment type and
        // its SKU code.
        bool cancelled_order = first.cancelled;
        if (cancelled_order) {
            // Amazon charges the seller for some cancellations.
            if (rng_.chance(200) && room(1)) {
                TxRow row = base_row(at + kDay, "Service Fee", first);
                row.description = "Order Cancellation Charge";
                row.other_tx = -5000;
                row.total = -5000;
                emit(row, counted);
            }
            return;
        }
        bool pending = first.status == "Pending";
        // Pending orders, and 6% of the others (10% in hostile mode), get no rows at all but are
        // still counted in the summary.
        if (pending || rng_.chance(opt_.hostile ? 100 : 60)) return;  // not paid yet
        // Four rows are checked for before any are written, so an order's rows are written either
        // together or not at all.
        if (!room(4)) return;

        // One order row for the whole order: the first line's SKU, the summed quantity and sales.
        TxRow row =
            base_row(at + kDay + static_cast<std::int64_t>(rng_.below(6 * kDay)), "Order", first);
        row.description = sku.name;
        if (opt_.hostile && rng_.chance(20)) row.description += ",\nGift Edition";
        row.place = &place;
        row.merchant = sku.merchant;
        std::int64_t units = 0, gross = 0, sales = 0;
        // Sums only non-cancelled lines, using their real units rather than the quantity read from
        // the text. Sales are computed per line with truncating division.
        for (const Line& line : lines) {
            if (line.cancelled) continue;
            const Sku& s = skus_[line.sku];
            std::int64_t price = s.price_paise * line.units;
            gross += price;
            sales += price * 100 / (100 + s.gst_percent);
            units += line.units;
        }
        row.quantity = std::to_string(units);
        row.product_sales = sales;
        bool deferred = opt_.hostile ? rng_.chance(5) : rng_.chance(2);
        // A deferred row (2%, or 0.5% in hostile mode) carries only product sales and a total
        // equal to them. emit also blanks its location and adds a release date.
        if (deferred) {
            row.total = sales;
            row.status = "Deferred";
            row.deferred = true;
        } else {
            row.order_amounts = true;
            row.gst = gross - sales;
            // TCS is 1% of sales excluding GST, written as a negative amount.
            std::int64_t tcs = -percent_of(sales, 100);
            if (place.karnataka) {
                row.tcs_cgst = tcs / 2;
                // The division truncates toward zero, so for tcs = -465 CGST is -232 and SGST is
                // -233, and the two always add back to the whole.
                row.tcs_sgst = tcs - tcs / 2;
            } else {
                row.tcs_igst = tcs;
            }
            // TDS is 0.1% of the GST-inclusive amount; the selling fee is 8% of that amount plus
            // 5.00.
            row.tds = -percent_of(gross, 10);
            row.selling = -(percent_of(gross, 800) + 500);
            // Amazon-fulfilled orders pay a random FBA fee of 30.00 to 59.99; merchant-fulfilled
            // orders pay none here and get a separate weight-handling row instead.
            row.fba = sku.merchant ? 0 : -(3000 + static_cast<std::int64_t>(rng_.below(3000)));
            row.other_tx = -3422 * units;
            // Sums every written amount column, so the row reconciles. One unit of KT-STEEL-1L
            // shipped outside Karnataka gives 46525 + 8375 − 465 − 55 − 4892 − 3422 = 46066, plus
            // the FBA fee.
            row.total = sales + row.gst + row.tcs_cgst + row.tcs_sgst + row.tcs_igst + row.tds +
                        row.selling + row.fba + row.other_tx;
            row.grouped_sales = opt_.hostile && sales >= 100000 && rng_.chance(50);
        }
        // Captured here because the fee, reversal, refund and reimbursement rows are dated
        // relative to the payment.
        std::int64_t paid_at = row.at;
        emit(row, counted);

        if (sku.merchant) {
            TxRow fee = base_row(paid_at + 3600, "Service Fee", first);
            fee.description = "Easy Ship Weight Handling Fees";
            // Now and then the fee row names no SKU; the order's other row does.
            if (opt_.hostile && rng_.chance(100)) fee.sku.clear();
            static constexpr std::array<std::int64_t, 3> usual = {-7316, -6844, -6136};
            fee.other_tx = usual[rng_.below(3)];
            // 0.5% of fees (2% in hostile mode) use an amount far above the usual three, as
            // outliers for the analysis.
            if (rng_.chance(opt_.hostile ? 20 : 5)) fee.other_tx = -30798;  // far above usual
            fee.total = fee.other_tx;
            emit(fee, counted);
            // The reversal, written five days later, carries the opposite amount, so the fee and
            // its reversal sum to zero.
            if (hostile(5)) {
                TxRow back = base_row(paid_at + 5 * kDay, "Service Fee", first);
                back.description = "Amazon Easy Ship Weight Handling Fee Reversal";
                back.other_tx = -fee.other_tx;
                back.total = back.other_tx;
                emit(back, counted);
            }
        }

        // Refunds only the first line's SKU and units, eight days after payment. For 54900 at 18%,
        // sales −46525, GST −8375 and the refunded fee +4392 give a total of −50508.
        if (first.status == "Shipped - Delivered to Buyer" && rng_.chance(60)) {
            TxRow refund = base_row(paid_at + 8 * kDay, "Refund", first);
            refund.description = sku.name;
            refund.quantity = "-" + std::to_string(first.units);
            std::int64_t price = sku.price_paise * first.units;
            std::int64_t s = price * 100 / (100 + sku.gst_percent);
            refund.product_sales = -s;
            refund.gst = -(price - s);
            // Only the percentage part of the selling fee comes back; the fixed 5.00 charged on
            // the order is not refunded.
            refund.selling = percent_of(price, 800);
            refund.total = refund.product_sales + refund.gst + refund.selling;
            refund.order_amounts = true;
            refund.place = &place;
            emit(refund, counted);
            // The refund row is written either way, but it enters refund_rows and returned_orders
            // only when the order is counted.
            if (counted) {
                ++summary_.refund_rows;
                ++summary_.returned_orders;
            }
            if (rng_.chance(opt_.hostile ? 200 : 100)) {
                TxRow back = base_row(paid_at + 12 * kDay, "Reimbursements", first);
                back.description = "FBA Inventory Reimbursement - Customer Return";
                // Reimburses half of the refunded sales excluding GST, in 10% of refunds (20% in
                // hostile mode).
                back.other = s / 2;
                back.total = back.other;
                emit(back, counted);
            }
        }
    }

    TxRow base_row(std::int64_t at, std::string_view type, const Line& line) {
        TxRow row;
        row.at = at;
        // 3% of hostile rows use an ISO date with +05:30 instead of the report's date format.
        row.iso_india = opt_.hostile && rng_.chance(30);
        row.type = type;
        row.order_id = line.order_id;
        // A line without a SKU gives a row with a blank SKU column.
        if (line.has_sku) row.sku = skus_[line.sku].code;
        return row;
    }

    // Rows of the seller account: advertising, storage, subscription, pickup, transfers and, in
    // the hostile mode, charges the program does not know and a tiny adjustment.
    void write_account_rows() {
        auto account = [&](std::int64_t at, std::string_view type, std::string_view description,
                           std::int64_t other) {
            // Account rows stop at the transaction-row target but ignore the reserve, because the
            // reserve exists for them.
            if (summary_.transaction_rows >= opt_.transaction_rows) return;
            TxRow row;
            row.at = at;
            row.type = type;
            row.description = description;
            row.other = other;
            row.total = other;
            // Only rows dated in August count.
            emit(row, in_august(at));
        };
        // Thirteen advertising charges, every four days from day 2 to day 50. Days 2 to 30 fall in
        // August and count; days 34 to 50 fall in September and do not.
        for (int day = 2; day <= 50 && summary_.transaction_rows < opt_.transaction_rows;
             day += 4) {
            account(kAugustStart + day * kDay + 3600, "Service Fee", "Cost of Advertising",
                    -(228400 + static_cast<std::int64_t>(rng_.below(150000))));
        }
        account(kAugustStart + 3600, "Service Fee", "Subscription", -117882);
        account(kAugustStart + 6 * kDay, "FBA Inventory Fee", "FBA storage fee", -148736);
        account(kAugustStart + 11 * kDay, "Service Fee", "FBA Inbound Pickup Service", -82600);
        for (int day : {6, 20, 34}) {
            if (summary_.transaction_rows >= opt_.transaction_rows) break;
            TxRow row;
            row.at = kAugustStart + day * kDay + 7200;
            row.type = "Transfer";
            row.description = "Payment to bank account";
            row.total = -(10534700 + static_cast<std::int64_t>(rng_.below(1000000)));
            row.status = "";
            // Transfers are never counted: they are emitted with counted false, and emit would
            // exclude their type anyway.
            emit(row, false);
        }
        if (opt_.hostile) {
            account(kAugustStart + 9 * kDay, "Service Fee", "Inventory Placement Fee", -2500);
            account(kAugustStart + 15 * kDay, "Service Fee", "Inventory Placement Fee", -2500);
            account(kAugustStart + 17 * kDay, "Service Fee", "Long Term Storage Fee", -8000);
            // A zero-amount row; emit still writes its other-charges column as 0.00 because of its
            // type.
            account(kAugustStart + 12 * kDay, "Adjustment", "Cross-Account Debt Adjustment", 0);
            account(kAugustStart + 19 * kDay, "Reimbursements",
                    "FBA Inventory Reimbursement - Lost:Warehouse", 30000);
        }
    }

    // A single-unit order dated 1–20 September, with no TCS, TDS or FBA amounts. It is never
    // counted and has no line in the orders report.
    void september_order_row(std::uint64_t n) {
        Line line;
        line.order_id = order_id(n);
        line.sku = static_cast<std::size_t>(rng_.below(skus_.size()));
        const Sku& sku = skus_[line.sku];
        TxRow row =
            base_row(kAugustStart + 31 * kDay + static_cast<std::int64_t>(rng_.below(20 * kDay)),
                     "Order", line);
        row.description = sku.name;
        // Draws the place after the date, so the sequence of random draws is fixed for each call.
        row.quantity.assign(1, '1');  // not = "1": g++ 12 warns falsely (-Wrestrict)
        row.product_sales = sku.price_paise * 100 / (100 + sku.gst_percent);
        row.gst = sku.price_paise - row.product_sales;
        row.selling = -(percent_of(sku.price_paise, 800) + 500);
        row.total = row.product_sales + row.gst + row.selling;
        row.order_amounts = true;
        row.place = &kPlaces[rng_.below(kPlaces.size())];
        emit(row, false);
    }

    void emit(const TxRow& row, bool counted) {
        // Reuses the member buffer so each row does not allocate a new string.
        std::string& s = line_;
        s.clear();
        // Quotes every field and doubles embedded quotes, so commas, quotes and newlines in
        // descriptions survive.
        auto field = [&](std::string_view text) {
            s += '"';
            for (char c : text) {
                if (c == '"') s += '"';
                s += c;
            }
            s += "\",";
        };
        // Writes an empty quoted field when `write` is false, which tells an absent amount apart
        // from 0.00.
        auto money = [&](std::int64_t paise, bool write, bool grouped = false) {
            s += '"';
            if (write) append_money(s, paise, grouped);
            s += "\",";
        };
        s += '"';
        if (row.iso_india) {
            append_iso(s, row.at, true);
        } else {
            append_report_date(s, row.at, opt_.hostile);
        }
        s += "\",";
        field("2648913417");
        field(row.type);
        field(row.order_id);
        field(row.sku);
        field(row.description);
        field(row.quantity);
        // The marketplace is written only when the row has an order id, so account rows leave it
        // blank.
        field(row.order_id.empty() ? "" : "amazon.in");
        bool place = row.place != nullptr && !row.deferred;
        field(place ? "Standard Orders" : "");
        field(place ? (row.merchant ? "Seller" : "Amazon") : "");
        field(place ? row.place->city : "");
        field(place ? row.place->state : "");
        field(place ? row.place->postal : "");
        bool amounts = row.order_amounts;
        // Product sales and the other-charges columns also appear on rows without order amounts
        // whenever they are non-zero, as on deferred, fee and reimbursement rows.
        money(row.product_sales, amounts || row.product_sales != 0, row.grouped_sales);
        money(0, amounts);
        money(0, amounts);
        money(0, amounts);
        money(row.gst, amounts);
        money(row.tcs_cgst, amounts);
        money(row.tcs_sgst, amounts);
        money(row.tcs_igst, amounts);
        money(row.tds, amounts);
        money(row.selling, amounts);
        money(row.fba, amounts);
        money(row.other_tx, amounts || row.other_tx != 0);
        money(row.other, amounts || row.other != 0 || row.type == "Adjustment");
        // The total is written on every row.
        money(row.total, true);
        field(row.status);
        if (row.deferred) {
            std::string release;
            // The release date is twelve days after posting, in the report's date format.
            append_report_date(release, row.at + 12 * kDay, opt_.hostile);
            field(release);
        } else {
            field("");
        }
        // Fills the extra hostile column: "0" for rows with order amounts, empty otherwise.
        if (opt_.hostile) field(row.order_amounts ? "0" : "");
        s.pop_back();  // the last comma
        s += "\r\n";
        tx_.put(s);
        ++summary_.transaction_rows;
        // Counts every emitted row in the total, but only counted rows that are not transfers in
        // counted_transaction_rows.
        if (counted && row.type != "Transfer") ++summary_.counted_transaction_rows;
    }

    GeneratorOptions opt_;
    Rng rng_;
    Sink orders_;
    Sink tx_;
    std::vector<Sku> skus_;
    GeneratorSummary summary_;
    // Set once in run, before any order is made.
    std::uint64_t reserve_ = 0;
    std::string line_;
};

}  // namespace detail

// Writes both reports and answers what they hold. The files are left open for the caller.
inline GeneratorSummary generate_amazon_reports(const GeneratorOptions& options, std::FILE* orders,
                                                std::FILE* transactions) {
    // run flushes both sinks before it returns, and the sinks flush again when the generator is
    // destroyed; the FILE handles themselves are never closed here.
    detail::Generator generator(options, orders, transactions);
    return generator.run();
}

}  // namespace zt::bench
