// Writes the benchmark workbook: one sheet of a header row and N rows x 40 columns in the shape of
// a marketplace orders report (ids, SKUs, dates, amounts, quantities, statuses), with shared
// strings, as a sheet application writes it.
//   gen_workbook <out.xlsx> [rows]

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Turns a zero-based column index into sheet letters in bijective base 26. It shifts to one-based
// and peels off the last letter each pass: 0 gives "A", 25 gives "Z", 26 gives "AA" (27 → 'A',
// then 1 → 'A'), and 39 gives "AN".
std::string column_name(int c) {
    std::string s;
    for (++c; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
    return s;
}

// Hands libzip a view of the caller's string with no copy and no ownership (freep 0). libzip reads
// sources when the archive is closed, so each string must stay alive until zip_close. A name
// already present is replaced, and a failure of either call answers false.
bool add(zip_t* z, const char* name, std::string* data) {
    zip_source_t* src = zip_source_buffer(z, data->data(), data->size(), 0);
    return src != nullptr && zip_file_add(z, name, src, ZIP_FL_OVERWRITE) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_workbook <out.xlsx> [rows]\n");
        return 2;
    }
    // Counts data rows only; the header adds one more. Text that is not a number parses to 0,
    // which leaves just the header row.
    const long rows = argc > 2 ? std::atol(argv[2]) : 200000;
    constexpr int kColumns = 40;
    std::vector<std::string> strings;
    // Appends every time and never looks for an existing entry, so the answer is always the new
    // last index. Order ids call it once per cell, so the shared-string table grows with the row
    // count.
    auto intern = [&](std::string s) {
        strings.push_back(std::move(s));
        return strings.size() - 1;
    };
    const char* statuses[] = {"Delivered", "Returned", "Cancelled", "Shipped", "RTO"};
    std::vector<std::size_t> status_ids, sku_ids, header_ids;
    // Fixed table entries go first: statuses at 0–4, SKUs at 5–504, headers at 505–544. Later
    // cells point at these indices.
    for (const char* s : statuses) status_ids.push_back(intern(s));
    for (int i = 0; i < 500; ++i) sku_ids.push_back(intern("SKU-" + std::to_string(1000 + i)));
    for (int c = 0; c < kColumns; ++c) header_ids.push_back(intern("Column " + std::to_string(c)));

    // The dimension spans A1 to AN{rows+1}, because the header takes spreadsheet row 1.
    std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"A1:" +
        column_name(kColumns - 1) + std::to_string(rows + 1) + "\"/><sheetData>";
    // Guesses 32 bytes per cell so the sheet text seldom reallocates while it grows; this only
    // sets capacity.
    sheet.reserve(static_cast<std::size_t>(rows) * kColumns * 32);
    std::vector<std::string> names(kColumns);
    for (int c = 0; c < kColumns; ++c) names[c] = column_name(c);
    char buf[64];
    unsigned seed = 12345;
    // A linear congruential generator with a fixed seed, so every run writes the same workbook.
    // Unsigned arithmetic wraps mod 2^32, and the answer keeps bits 8–31, a value below 2^24.
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    // r == 0 is the header row; r from 1 to rows are data, written at spreadsheet row r + 1.
    for (long r = 0; r <= rows; ++r) {
        const std::string rn = std::to_string(r + 1);
        sheet += "<row r=\"" + rn + "\">";
        for (int c = 0; c < kColumns; ++c) {
            const std::string ref = names[c] + rn;
            if (r == 0) {
                sheet +=
                    "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(header_ids[c]) + "</v></c>";
                continue;
            }
            // Columns repeat in groups of eight: order id, SKU, date, status, quantity, then three
            // amounts. 40 columns make five groups.
            switch (c % 8) {
                case 0:
                    // The text is unique per cell because r*7 + c cannot repeat when c steps by 8.
                    // For example, r = 1, c = 8 gives OD4000000015.
                    sheet +=
                        "<c r=\"" + ref + "\" t=\"s\"><v>" +
                        std::to_string(intern("OD" + std::to_string(4000000000L + r * 7 + c))) +
                        "</v></c>";
                    break;
                case 1:
                    sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" +
                             std::to_string(sku_ids[rnd() % sku_ids.size()]) + "</v></c>";
                    break;
                case 2:
                    // A serial date with a day fraction, written as a plain number. s="1" selects
                    // the second cellXfs entry in styles, the one with the date-time format.
                    std::snprintf(buf, sizeof buf, "%.5f",
                                  45292 + (rnd() % 366) + (rnd() % 86400) / 86400.0);
                    sheet += "<c r=\"" + ref + "\" s=\"1\"><v>" + buf + "</v></c>";
                    break;
                case 3:
                    sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" +
                             std::to_string(status_ids[rnd() % status_ids.size()]) + "</v></c>";
                    break;
                case 4:
                    // A quantity from 1 to 10. With no t attribute the cell is a number, not a
                    // shared-string index.
                    sheet +=
                        "<c r=\"" + ref + "\"><v>" + std::to_string(rnd() % 10 + 1) + "</v></c>";
                    break;
                default:
                    // rnd() % 2000000 spans 0..1999999, so after /100 and -2000 the amount runs
                    // from -2000.00 to 17999.99.
                    std::snprintf(buf, sizeof buf, "%.2f", (rnd() % 2000000) / 100.0 - 2000);
                    sheet += "<c r=\"" + ref + "\"><v>" + buf + "</v></c>";
                    break;
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";

    // uniqueCount is every appended string, order ids included. Texts go in unescaped; every
    // generated text holds only letters, digits, spaces and hyphens.
    std::string sst =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" uniqueCount=\"" +
        std::to_string(strings.size()) + "\">";
    for (const auto& s : strings) sst += "<si><t>" + s + "</t></si>";
    sst += "</sst>";

    // Declares the content type of each part added below; the part names here match the names
    // passed to add.
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
        "Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
        "Extension=\"xml\" ContentType=\"application/xml\"/><Override "
        "PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
        "PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/"
        "><Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/><Override "
        "PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></"
        "Types>";
    std::string root_rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    std::string workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><"
        "sheet name=\"Orders\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/></Relationships>";
    // numFmt 164 is a custom date-time format. cellXfs index 1 applies it, which is what the date
    // cells' s="1" refers to.
    std::string styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts "
        "count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd hh:mm\"/></numFmts><fonts "
        "count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills "
        "count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills><borders "
        "count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
        "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"2\"><xf numFmtId=\"0\" "
        "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"164\" fontId=\"0\" "
        "fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";

    int error = 0;
    // ZIP_TRUNCATE replaces any existing file at this path.
    zip_t* z = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (z == nullptr) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // && stops at the first part that cannot be added.
    bool ok = add(z, "[Content_Types].xml", &types) && add(z, "_rels/.rels", &root_rels) &&
              add(z, "xl/workbook.xml", &workbook) && add(z, "xl/_rels/workbook.xml.rels", &rels) &&
              add(z, "xl/styles.xml", &styles) && add(z, "xl/sharedStrings.xml", &sst) &&
              add(z, "xl/worksheets/sheet1.xml", &sheet);
    // zip_close is where libzip compresses and writes every part, so a write failure shows up here
    // rather than at add.
    if (!ok || zip_close(z) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s: %ld rows x %d columns\n", argv[1], rows, kColumns);
    return 0;
}
