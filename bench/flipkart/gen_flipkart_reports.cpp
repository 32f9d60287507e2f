// Writes the Flipkart benchmark workbooks into a folder: orders.xlsx (N order rows) and
// settlement_1..3.xlsx (M rows each, every file sharing 30 % of its rows with the one before,
// as overlapping downloads do), with shared strings, as a sheet application writes them.
//   gen_flipkart_reports <folder> [order rows = 200000] [settlement rows = 100000]

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Turns a 0-based column index into letters in bijective base 26: 0 gives A, 25 gives Z and 26
// gives AA. For 26, c becomes 27, the first letter is 'A' and c becomes 1, which gives another
// 'A', so the result is "AA".
std::string column_name(std::size_t c) {
    std::string s;
    for (++c; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
    return s;
}

// Pieces joined by appending (GCC 12 warns falsely on chains of literal + string).
std::string join(std::initializer_list<std::string_view> pieces) {
    // Appending each piece in turn builds the result in a single string.
    std::string out;
    for (std::string_view piece : pieces) out.append(piece);
    return out;
}

// Escapes only &, < and >, which is enough for element text. Quotes and line feeds pass through
// unchanged, including the line feed inside one settlement header.
std::string xml_escape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '&') {
            out += "&amp;";
        } else if (ch == '<') {
            out += "&lt;";
        } else if (ch == '>') {
            out += "&gt;";
        } else {
            out += ch;
        }
    }
    return out;
}

// One sheet "Orders" built row by row; a cell is text (shared) or a number written as given.
class SheetWriter {
public:
    // Increments row_ before use, so rows are numbered from 1. The column goes back to A.
    void begin_row() {
        ++row_;
        column_ = 0;
        sheet_ += join({"<row r=\"", std::to_string(row_), "\">"});
    }
    void end_row() { sheet_ += "</row>"; }
    // try_emplace stores a new text under the next free index, and a repeat text reuses its first
    // index. The cell then holds that index, with t="s".
    void text(const std::string& value) {
        auto [it, added] = index_.try_emplace(value, strings_.size());
        if (added) strings_.push_back(value);
        sheet_ +=
            join({"<c r=\"", ref(), "\" t=\"s\"><v>", std::to_string(it->second), "</v></c>"});
    }
    // Writes the value verbatim with no escaping, so callers pass only numeric text.
    void number(const std::string& value) {
        sheet_ += join({"<c r=\"", ref(), "\"><v>", value, "</v></c>"});
    }
    // Advances the column without writing a cell. The next cell's reference jumps past the gap,
    // leaving the skipped cell absent.
    void skip() { ++column_; }

    // Builds every part of the package in memory, then zips them into the file at path.
    bool save(const std::string& path) {
        std::string sheet =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
            sheet_ + "</sheetData></worksheet>";
        // uniqueCount is the number of distinct texts, in the same order as their indices.
        std::string sst =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" uniqueCount=\"" +
            std::to_string(strings_.size()) + "\">";
        for (const auto& s : strings_) sst += join({"<si><t>", xml_escape(s), "</t></si>"});
        sst += "</sst>";
        std::string types =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
            "Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
            "Extension=\"xml\" ContentType=\"application/xml\"/><Override "
            "PartName=\"/xl/workbook.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
            "PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/><Override "
            "PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>";
        std::string root_rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
        std::string workbook =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"Orders\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
        std::string rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship "
            "Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
        int error = 0;
        // ZIP_TRUNCATE replaces any existing file at path instead of adding to it.
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (z == nullptr) return false;
        auto add = [&](const char* name, const std::string& data) {
            // With 0 as the last argument, libzip does not free the buffer, so the strings stay
            // owned here.
            zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
            return src != nullptr && zip_file_add(z, name, src, ZIP_FL_OVERWRITE) >= 0;
        };
        // The && chain stops adding entries at the first failed add.
        const bool ok = add("[Content_Types].xml", types) && add("_rels/.rels", root_rels) &&
                        add("xl/workbook.xml", workbook) &&
                        add("xl/_rels/workbook.xml.rels", rels) &&
                        add("xl/sharedStrings.xml", sst) && add("xl/worksheets/sheet1.xml", sheet);
        return ok && zip_close(z) == 0;  // the buffers must live until the archive is written
    }

private:
    // Makes a reference such as "C2" for the current cell. The post-increment moves the next call
    // one column right.
    std::string ref() { return column_name(column_++) + std::to_string(row_); }

    // The accumulated row XML, plus the shared texts in index order and a map from each text to
    // its index.
    std::string sheet_;
    std::vector<std::string> strings_;
    std::unordered_map<std::string, std::size_t> index_;
    long row_ = 0;
    std::size_t column_ = 0;
};

// Reseeded per order item, so that a row repeated in another file is the same row.
unsigned seed = 20260816;
// The seed depends only on the item number, so the same item draws the same values in whichever
// settlement file holds it.
void reseed(long item) {
    seed = 20260816u ^ static_cast<unsigned>(item * 2654435761u);
}
// A linear congruential step that returns bits 8 to 31 of the new seed, a value from 0 to
// 16777215.
unsigned rnd() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
}

// Turns cents into "D.CC", so 123456 gives "1234.56" and 5 gives "0.05".
std::string money(unsigned cents) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%02u", cents / 100, cents % 100);
    return buf;
}

// Only the day of the month varies, as 1 + day % 28: 0 gives 01 and 30 gives 03. The seconds are
// split into hours, minutes and seconds, so 3725 gives 01:02:05.
std::string date_text(long day, unsigned seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "2026-08-%02ld %02u:%02u:%02u", 1 + day % 28, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return buf;
}

// Order item i belongs to order i - i % 3 when i % 7 == 1, so some orders hold several SKUs.
std::string order_id(long item) {
    // An item with item % 7 == 1 takes the id of item - 1, so items 7 and 8 both get
    // OD330000000007.
    return join({"OD", std::to_string(330000000000L + (item % 7 == 1 ? item - 1 : item))});
}

// Ten entries with DELIVERED three times, so rnd() % 10 picks DELIVERED for three of the ten
// values.
const char* kStatuses[] = {"DELIVERED", "DELIVERED",     "DELIVERED",     "SHIPPED",
                           "CANCELLED", "RETURNED",      "READY_TO_SHIP", "RETURN_REQUESTED",
                           "APPROVED",  "COURIER_RETURN"};

// Orders are not reseeded per item. They draw from the running global sequence.
bool write_orders(const std::string& path, long rows) {
    SheetWriter w;
    const char* header[] = {"order_item_id",
                            "order_id",
                            "fulfilment_source",
                            "fulfilment_type",
                            "order_date",
                            "order_approval_date",
                            "order_item_status",
                            "sku",
                            "fsn",
                            "product_title",
                            "quantity",
                            "pickup_logistics_partner",
                            "delivery_tracking_id",
                            "forward_logistics_form",
                            "dispatched_date",
                            "delivery_date"};
    // A title row comes first, so the header is row 2 and data starts at row 3.
    w.begin_row();
    w.text("Orders report, generated for the benchmark");
    w.end_row();
    w.begin_row();
    for (const char* h : header) w.text(h);
    w.end_row();
    for (long i = 0; i < rows; ++i) {
        const unsigned sku = rnd() % 800;
        w.begin_row();
        // Item ids are 440000000000 + i, the same scheme write_settlement uses for its items.
        w.text(join({"OI", std::to_string(440000000000L + i)}));
        w.text(order_id(i));
        w.text("Seller");
        w.text("NON_FBF");
        w.text(date_text(i % 31, rnd() % 86400));
        w.text(date_text(i % 31, rnd() % 86400));
        w.text(kStatuses[rnd() % 10]);
        w.text(join({"SKU-", std::to_string(1000 + sku)}));
        w.text(join({"FSN", std::to_string(7000000 + sku)}));
        w.text(join({"Product number ", std::to_string(sku), " in steel & glass"}));
        // Quantity is stored as a number cell from 1 to 3.
        w.number(std::to_string(1 + rnd() % 3));
        w.text("Ekart");
        w.text(join({"FMPC", std::to_string(100000000L + i)}));
        w.text("E-Kart Logistics");
        // Passes the day index plus one, so the dispatch day usually falls one day after the order
        // day.
        w.text(date_text(i % 31 + 1, rnd() % 86400));
        // delivery_date is left without a cell.
        w.skip();
        w.end_row();
    }
    return w.save(path);
}

// Writes items first_item through first_item + rows - 1. The overlap between files comes from
// main's choice of first_item.
bool write_settlement(const std::string& path, long first_item, long rows) {
    SheetWriter w;
    const char* header[] = {"NEFT ID",
                            "Neft Type",
                            "Payment Date",
                            "Bank Settlement Value (Rs.)\n= SUM(J:R)",
                            "Input GST + TCS Credits (Rs.)",
                            "Income Tax Credits (Rs.)",
                            "Order ID",
                            "Order item ID",
                            "Sale Amount (Rs.)",
                            "Total Offer Amount (Rs.)",
                            "My Share (Rs.)",
                            "Customer Add-ons Amount (Rs.)",
                            "Marketplace Fee (Rs.)",
                            "Taxes (Rs.)",
                            "Offer adjustments (Rs.)",
                            "Protection Fund (Rs.)",
                            "Refund (Rs.)",
                            "Tier",
                            "Commission Rate (%)",
                            "Commission (Rs.)",
                            "Fixed Fee  (Rs.)",
                            "Collection Fee (Rs.)",
                            "Pick And Pack Fee (Rs.)",
                            "Shipping Fee (Rs.)",
                            "Reverse Shipping Fee (Rs.)",
                            "Shopsy Marketing Fee (Rs.)",
                            "TCS (Rs.)",
                            "TDS (Rs.)",
                            "GST on MP Fees (Rs.)",
                            "Order Date",
                            "Dispatch Date",
                            "Seller SKU",
                            "Quantity",
                            "Item Return Status"};
    w.begin_row();
    w.text("Transaction Summary");
    w.end_row();
    w.begin_row();
    for (const char* h : header) w.text(h);
    w.end_row();
    for (long item = first_item; item < first_item + rows; ++item) {
        // Reseeding before every draw makes each row a function of its item alone.
        reseed(item);
        // The sale is in cents, 20000 to 519999, so 200.00 to 5199.99.
        const unsigned sale = 20000 + rnd() % 500000;
        // Commission is a tenth of the sale. The fixed fee is 15.00 to 34.99 and shipping is 0 to
        // 89.99.
        const unsigned commission = sale / 10, fixed = 1500 + rnd() % 2000, shipping = rnd() % 9000;
        // The total fee adds up to 2.99 more. Even at the smallest sale, the sale is at least 0.9
        // × sale - 147.97, never below 32.03, so sale - fee never wraps.
        const unsigned fee = commission + fixed + shipping + rnd() % 300;
        // About one row in twelve is refunded.
        const bool refunded = rnd() % 12 == 0;
        const unsigned sku = rnd() % 800;
        w.begin_row();
        // The NEFT id changes every 5000 items, so item 12345 gets NEFT9002.
        w.text(join({"NEFT", std::to_string(9000 + item / 5000)}));
        w.text("NEFT");
        w.text(date_text(item % 31 + 3, rnd() % 86400));
        // Bank settlement value: the sale less the total fee.
        w.number(money(sale - fee));
        w.number("0");
        w.number("0");
        w.text(order_id(item));
        w.text(join({"OI", std::to_string(440000000000L + item)}));
        w.number(money(sale));
        w.number("0");
        w.number("0");
        w.number("0");
        // Deductions are written as negative text by putting "-" before the amount.
        w.number(join({"-", money(fee)}));
        // Taxes are 18 % of the fee, with cents truncated: a fee of 5000 cents gives 900, written
        // "-9.00".
        w.number(join({"-", money(fee * 18 / 100)}));
        w.number("0");
        w.number("0");
        w.number(refunded ? join({"-", money(sale)}) : "0");
        w.text("Gold");
        w.number("10");
        w.number(join({"-", money(commission)}));
        w.number(join({"-", money(fixed)}));
        w.number("0");
        w.number("0");
        w.number(join({"-", money(shipping)}));
        w.number(refunded ? join({"-", money(4000)}) : "0");
        w.number("0");
        // TCS and TDS are each 1 % of the sale, truncated to whole cents.
        w.number(join({"-", money(sale / 100)}));
        w.number(join({"-", money(sale / 100)}));
        w.number(join({"-", money(fee * 18 / 100)}));
        w.text(date_text(item % 31, rnd() % 86400));
        w.text(date_text(item % 31 + 1, rnd() % 86400));
        w.text(join({"SKU-", std::to_string(1000 + sku)}));
        w.number(std::to_string(1 + rnd() % 3));
        // A row that is not refunded stores an empty text, which also becomes a shared string.
        w.text(refunded ? "return_completed" : "");
        w.end_row();
    }
    return w.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: gen_flipkart_reports <folder> [order rows] [settlement rows]\n");
        return 2;
    }
    const std::string folder = argv[1];
    // std::atol gives 0 for non-numeric text, which writes only the title and header rows.
    const long order_rows = argc > 2 ? std::atol(argv[2]) : 200000;
    const long settlement_rows = argc > 3 ? std::atol(argv[3]) : 100000;
    if (!write_orders(folder + "/orders.xlsx", order_rows)) {
        std::fprintf(stderr, "cannot write %s/orders.xlsx\n", folder.c_str());
        return 1;
    }
    // Each file starts 70 % into the one before, so 30 % of its rows repeat.
    const long step = settlement_rows * 7 / 10;
    // With 100000 rows, step is 70000, so the files start at items 0, 70000 and 140000. Items
    // 70000 to 99999 appear in both the first and the second file.
    for (int f = 0; f < 3; ++f) {
        const std::string path = join({folder, "/settlement_", std::to_string(f + 1), ".xlsx"});
        if (!write_settlement(path, f * step, settlement_rows)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("wrote %s: %ld order rows, 3 x %ld settlement rows\n", folder.c_str(), order_rows,
                settlement_rows);
    return 0;
}
