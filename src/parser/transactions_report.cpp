#include "parser/transactions_report.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "common/columns.hpp"
#include "common/csv.hpp"
#include "common/out_of_memory.hpp"
#include "common/parse.hpp"
#include "common/report_file.hpp"
#include "common/report_text.hpp"
#include "common/saturating.hpp"
#include "common/text.hpp"
#include "parser/amazon_columns.hpp"
#include "parser/joined_reports.hpp"
#include "parser/orders_report.hpp"
#include "parser/report_columns.hpp"
#include "parser/report_kind.hpp"
#include "parser/report_refusals.hpp"
#include "parser/unreadable_cells.hpp"

namespace zt {

namespace {

constexpr std::string_view kReportLabel = "transaction report";

constexpr std::array<ColumnConsequence, 20> kConsequences = {{
    {"date/time",
     "The period this report covers is unknown, so the settlement coverage check cannot run."},
    {"type", "Orders, refunds and transfers cannot be told apart."},
    {"order id",
     "Fees cannot be matched to orders: per-SKU fees and unsettled orders are both wrong."},
    {"sku", "Fees and refunds cannot be attributed to a SKU."},
    {"description",
     "Advertising, weight handling and cancellation charges cannot be identified, so they lose "
     "their own lines."},
    {"quantity", "Refunded units are not counted."},
    {"product sales", "Revenue reads as zero."},
    {"shipping credits", "Shipping credits are left out of revenue, understating it."},
    {"promotional rebates", "Promotional discounts are left out of revenue."},
    {"total sales tax liable(gst before adjusting tcs)",
     "GST collected from buyers reads as zero."},
    {"tcs-cgst", "Central TCS reads as zero, overstating profit."},
    {"tcs-sgst", "State TCS reads as zero, overstating profit."},
    {"tcs-igst", "Integrated TCS reads as zero, overstating profit."},
    {"tds (section 194-o)", "TDS reads as zero, overstating profit."},
    {"selling fees", "Referral and closing fees are left out, overstating profit."},
    {"fba fees", "FBA fees are left out, overstating profit."},
    {"other transaction fees", "Shipping and handling charges are left out, overstating profit."},
    {"other", "Non-order charges, advertising among them, read as zero."},
    {"total", "Settlement cannot be reconciled and nothing can be identified as unreleased."},
    {"transaction status", "Money Amazon holds but has not released is not identified."},
}};

// The columns whose cells are checked, in this order.
enum Unreadable : std::size_t {
    kDate,
    kSku,
    kQuantity,
    kProductSales,
    kShippingCredits,
    kPromotionalRebates,
    kGst,
    kTcsCgst,
    kTcsSgst,
    kTcsIgst,
    kTds,
    kSellingFees,
    kFbaFees,
    kOtherTransactionFees,
    kOther,
    kTotal,
};
constexpr std::array<UnreadableColumn, 16> kUnreadableColumns = {{
    {"date/time",
     "These rows are undated: a charge among them counts whatever month it belongs to, and "
     "the payments' period leaves them out."},
    {"sku",
     "A spreadsheet shortened these SKUs to rounded numbers, so different products may be "
     "merged into one SKU."},
    {"quantity", "These refunds count no refunded units."},
    {"product sales", "These sales read as zero, understating revenue."},
    {"shipping credits", "These shipping credits read as zero, understating revenue."},
    {"promotional rebates", "These discounts read as zero, overstating revenue."},
    {"total sales tax liable(gst before adjusting tcs)", "This GST collected reads as zero."},
    {"tcs-cgst", "This central TCS reads as zero, overstating profit."},
    {"tcs-sgst", "This state TCS reads as zero, overstating profit."},
    {"tcs-igst", "This integrated TCS reads as zero, overstating profit."},
    {"tds (section 194-o)", "This TDS reads as zero, overstating profit."},
    {"selling fees", "These referral and closing fees read as zero, overstating profit."},
    {"fba fees", "These FBA fees read as zero, overstating profit."},
    {"other transaction fees",
     "These shipping and handling charges read as zero, overstating profit."},
    {"other", "These charges, advertising among them, read as zero, overstating profit."},
    {"total",
     "These totals read as zero, so the settlement, the transfers to the bank and the account "
     "charges are wrong."},
}};

std::string joined_transactions_overlap_text(std::uint64_t line) {
    return "This transaction report is two reports joined together, and the second one, from "
           "line " +
           std::to_string(line) +
           ", covers dates the first one covers too, so their rows would be counted twice. "
           "Download one transaction report for the whole period from Seller Central and use it "
           "as it is.";
}

// What the first pass tells the second of the file as a whole.
struct FileShape {
    // Records to pass over, as ranges of record numbers (both ends included) in file order: a
    // header row met again, with the preamble lines right before it. Each ends another part of
    // the file.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> skipped;
    std::vector<std::uint64_t> part_lines;  // the line of each of those header rows
    // Whether a date of the "date/time" column is written month first.
    bool month_first_dates = false;
    std::optional<std::string> refusal;

    // Takes note of one record of the first pass; true when the pass is to go no further with it
    // (a header row met again, or any record once the file is refused). Out of line, so that the
    // pass's own work stays as the compiler lays it out without it.
    [[gnu::noinline]] bool looks_at(const CsvRecord& record, const HeaderRow& header,
                                    const FieldAt& date) {
        if (refusal) return true;
        const std::uint64_t at = record.position.record;
        if (header.starts(record)) {
            if (!header.same(record)) {
                refusal = joined_reports_columns_differ_text(kReportLabel, record.position.line);
                return true;
            }
            skipped.emplace_back(preamble_from == kNoRun ? at : preamble_from, at);
            part_lines.push_back(record.position.line);
            preamble_from = kNoRun;
            return true;
        }
        if (is_preamble_line(record)) {
            if (preamble_from == kNoRun) preamble_from = at;
        } else {
            preamble_from = kNoRun;
        }
        if (!month_first_dates && is_month_first_date(date(record))) month_first_dates = true;
        return false;
    }

private:
    static constexpr std::uint64_t kNoRun = UINT64_MAX;
    // The first record of the run of preamble lines the last records were, if they were.
    std::uint64_t preamble_from = kNoRun;
};

// The report's columns as the header index keys them.
std::span<const std::string_view> known_columns() {
    static const std::array<std::string, kTransactionsReportColumns.size()> names = [] {
        std::array<std::string, kTransactionsReportColumns.size()> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = normalise_header(kTransactionsReportColumns[i]);
        }
        return out;
    }();
    static const std::array<std::string_view, kTransactionsReportColumns.size()> views = [] {
        std::array<std::string_view, kTransactionsReportColumns.size()> out;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = names[i];
        return out;
    }();
    return views;
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_ascii_alnum(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::int64_t saturating_abs(std::int64_t value) {
    if (value == std::numeric_limits<std::int64_t>::min()) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return value < 0 ? -value : value;
}

// Columns of the transaction report, positions resolved once.
struct Columns {
    FieldAt date, type, order_id, sku, description, quantity, product_sales, shipping_credits,
        promotional_rebates, gst, tcs_cgst, tcs_sgst, tcs_igst, tds, selling_fees, fba_fees,
        other_transaction_fees, other, total, status;

    explicit Columns(const HeaderIndex& index)
        : date(index, "date/time"),
          type(index, "type"),
          order_id(index, "order id"),
          sku(index, "sku"),
          description(index, "description"),
          quantity(index, "quantity"),
          product_sales(index, "product sales"),
          shipping_credits(index, "shipping credits"),
          promotional_rebates(index, "promotional rebates"),
          gst(index, "total sales tax liable(gst before adjusting tcs)"),
          tcs_cgst(index, "tcs-cgst"),
          tcs_sgst(index, "tcs-sgst"),
          tcs_igst(index, "tcs-igst"),
          tds(index, "tds (section 194-o)"),
          selling_fees(index, "selling fees"),
          fba_fees(index, "fba fees"),
          other_transaction_fees(index, "other transaction fees"),
          other(index, "other"),
          total(index, "total"),
          status(index, "transaction status") {}
};

void widen(std::optional<DateTime>& first, std::optional<DateTime>& last, const DateTime& at) {
    if (!first || at < *first) first = at;
    if (!last || at > *last) last = at;
}

// A month key comparable with a "%Y-%m" text without formatting every row's date.
class MonthMatcher {
public:
    explicit MonthMatcher(const std::optional<std::string>& month) : month_(month) {}

    // True when the scope names a month and `at` falls in another one.
    bool outside(const DateTime& at) {
        if (!month_) return false;
        const int year = static_cast<int>(at.date.year());
        const unsigned month = static_cast<unsigned>(at.date.month());
        if (known_ && year == year_ && month == month_number_) return !inside_;
        year_ = year;
        month_number_ = month;
        known_ = true;
        inside_ = format_month(at) == *month_;
        return !inside_;
    }

private:
    const std::optional<std::string>& month_;
    bool known_ = false;
    int year_ = 0;
    unsigned month_number_ = 0;
    bool inside_ = false;
};

// The reader's failure on `record` in the reader's words (the line that is not UTF-8, the line
// where UTF-16 text breaks off).
[[gnu::noinline]] Error failure_at(Result<bool> failed, const CsvRecord& record,
                                   const ReportStream* stream) {
    return Error{
        reader_failure_text(std::move(failed).take_error().message, record, stream, kReportLabel)};
}

// The rest of a pass of the CSV reader: `visit` sees every record; the first record the reader
// fails on ends the pass with its text.
template <class Visit>
Result<void> for_each_record(CsvReader& reader, Visit&& visit, const ReportStream* stream) {
    CsvRecord record;
    for (;;) {
        auto more = reader.next(record);
        if (!more.ok()) [[unlikely]]
            return failure_at(std::move(more), record, stream);
        if (!*more) return {};
        visit(record);
    }
}

// A pass over the records after the header.
template <class Visit>
Result<void> for_each_record(Result<CsvReader> reader, Visit&& visit, const ReportStream* stream) {
    if (!reader.ok()) return std::move(reader).take_error();
    CsvRecord header;
    auto got = reader->next(header);
    if (!got.ok()) return failure_at(std::move(got), header, stream);
    return for_each_record(*reader, visit, stream);
}

// The transaction report as the readers' passes need it: each pass is a fresh CSV reader from
// the header row on, over the text in memory or streaming from the open file.
class ReportSource {
public:
    explicit ReportSource(std::string_view text) : text_(text), size_(text.size()) {}
    ReportSource(const ReportStream& stream, TransactionsHeader header, std::uint64_t size)
        : file_(stream.get()), stream_(&stream), header_(header), size_(size) {}

    Result<CsvReader> open() const {
        CsvOptions options{.delimiter = ',', .name = kReportLabel};
        if (file_ == nullptr) return CsvReader(text_, options);
        errno = 0;
        if (fseeko(file_, static_cast<off_t>(header_.offset), SEEK_SET) != 0) {
            return fail(system_error_text(errno != 0 ? errno : EIO));
        }
        // Line ends joined as `locate_transactions_header` joins them, as the file is read;
        // lines are counted from the file's first.
        options.join_lines = true;
        options.first_line = header_.line;
        return CsvReader(file_, options);
    }
    // Whether a failed column check must first see the whole file read as UTF-8: the file's
    // bytes are not checked beforehand, text in memory is the caller's.
    bool checks_rest() const { return file_ != nullptr; }
    std::uint64_t size() const { return size_; }
    const ReportStream* stream() const { return stream_; }

private:
    std::string_view text_;
    std::FILE* file_ = nullptr;
    const ReportStream* stream_ = nullptr;
    TransactionsHeader header_;
    std::uint64_t size_ = 0;
};

Result<TransactionTotals> read_transactions(const ReportSource& source,
                                            const TransactionScope& scope);

}  // namespace

bool looks_like_order_id(std::string_view text) {
    if (text.size() != 3 + 1 + 7 + 1 + 7) return false;
    if (text[3] != '-' || text[11] != '-') return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!is_ascii_alnum(text[i])) return false;
    }
    for (std::size_t i = 4; i < text.size(); ++i) {
        if (i == 11) continue;
        if (!is_ascii_digit(text[i])) return false;
    }
    return true;
}

bool charge_is_material(double amount) {
    return std::fabs(amount) > 0.005;
}

std::string_view account_charge_label(std::string_view key) {
    if (key == kStorageFees) return "Storage and inventory fees";
    if (key == kTaxWithheld) return "Tax withheld";
    if (key == kAdjustments) return "Account adjustments";
    if (key == kReimbursements) return "Reimbursements received";
    if (key == kSubscription) return "Seller account subscription";
    return "Other account charges";
}

ResultLine account_charge_line(std::string_view key, double amount) {
    return result_line(key, account_charge_label(key), amount);
}

Result<TransactionTotals> read_amazon_transactions(const std::string& path,
                                                   const TransactionScope& scope) {
    // Streamed twice from the header row rather than held whole: a report of a few hundred
    // megabytes would otherwise be copied into as much fresh memory first.
    auto opened = open_report_text(path);
    if (!opened.ok()) return std::move(opened).take_error();
    const ReportStream& file = *opened;
    std::FILE* stream = file.get();
    try {
        std::uint64_t resaved_line = 0;
        auto header_at = find_transactions_header(stream, &resaved_line);
        if (!header_at.ok()) {
            if (file.damaged_line() != 0) {
                return fail(damaged_utf16_text(kReportLabel, file.damaged_line()));
            }
            return std::move(header_at).take_error();
        }
        if (!*header_at) {
            if (resaved_line != 0) return fail(resaved_transactions_text(resaved_line));
            return fail(std::string(kMissingTransactionsHeader));
        }
        // The size only sizes the tables; a UTF-16 file's is larger than its text.
        struct stat info {};
        const std::uint64_t file_size = fstat(fileno(stream), &info) == 0 && info.st_size > 0
                                            ? static_cast<std::uint64_t>(info.st_size)
                                            : 0;
        const std::uint64_t offset = (*header_at)->offset;
        const std::uint64_t size = file_size > offset ? file_size - offset : 0;
        return read_transactions(ReportSource(file, **header_at, size), scope);
    } catch (const std::bad_alloc&) {
        return fail(out_of_memory_reason("transactions report"));
    }
}

Result<TransactionTotals> read_amazon_transactions_text(std::string_view text,
                                                        const TransactionScope& scope) {
    return read_transactions(ReportSource(text), scope);
}

namespace {

// The first pass: the SKU each order id stands with (the first row naming both wins), for the
// rows of the second that name none. It also meets any record the reader fails on before a
// single total is touched. Once the first rows tell how long a row is, `reserve` is given the
// rows to expect in `input_bytes`. An id of `pooled_ids` (texts already in `texts`) is keyed by
// that copy of it.
template <class Reserve>
Result<void> read_skus_by_order(CsvReader& reader, const Columns& col, const HeaderRow& header,
                                TextPool& texts, const TextSet& pooled_ids,
                                TextMap<std::string_view>& sku_by_order, FileShape& shape,
                                std::uint64_t input_bytes, Reserve&& reserve,
                                const ReportStream* stream) {
    // Each pair is entered a few rows after it is read, its slots having been fetched from
    // memory meanwhile; pairs are entered in file order all the same. A record's fields last
    // only until the next one is read, so the waiting pairs are copies.
    struct Pending {
        std::string order_id;
        std::string sku;
        std::size_t hash = 0;
    };
    constexpr std::size_t kAhead = 8;
    std::array<Pending, kAhead> pending;
    std::size_t pending_first = 0;
    std::size_t pending_count = 0;
    constexpr std::uint64_t kSampleRecords = 64;
    std::uint64_t data_start = 0;
    const auto enter = [&](const Pending& pair) {
        auto [entry, added] =
            sku_by_order.try_emplace_stored(pair.order_id, pair.hash, [&](std::string_view id) {
                const auto pooled = pooled_ids.find(id, pair.hash);
                if (pooled != pooled_ids.end()) return *pooled;
                return texts.intern(id, pair.hash, TextPool::Kind::key);
            });
        if (added) entry->second = texts.intern(pair.sku);
    };
    auto pass = for_each_record(
        reader,
        [&](const CsvRecord& record) {
            if (record.position.record == 1) data_start = record.position.byte;
            if (record.position.record == kSampleRecords + 1 &&
                input_bytes > record.position.byte) {
                reserve(estimated_records(input_bytes - data_start,
                                          record.position.byte - data_start, kSampleRecords));
            }
            if (shape.looks_at(record, header, col.date)) return;
            const std::string_view sku = col.sku(record);
            if (sku.empty()) return;
            const std::string_view order_id = col.order_id(record);
            if (order_id.empty()) return;
            const std::size_t hash = text_hash(order_id);
            sku_by_order.prefetch(hash);
            pooled_ids.prefetch(hash);
            Pending* slot;
            if (pending_count == kAhead) {
                slot = &pending[pending_first];
                enter(*slot);
                pending_first = (pending_first + 1) % kAhead;
            } else {
                slot = &pending[(pending_first + pending_count) % kAhead];
                ++pending_count;
            }
            slot->order_id.assign(order_id);
            slot->sku.assign(sku);
            slot->hash = hash;
        },
        stream);
    if (!pass.ok()) return pass;
    for (; pending_count > 0; --pending_count) {
        enter(pending[pending_first]);
        pending_first = (pending_first + 1) % kAhead;
    }
    return {};
}

// What a counted row of the second pass adds to the totals, rule by rule; the scope has already
// let it in. `order_shaped` tells whether `order_id` looks like an order's id, and then `id_hash`
// is its hash.
struct CountedRowRules {
    const Columns& col;
    TextPool& texts;
    const TextMap<std::string_view>& sku_by_order;
    TransactionTotals& totals;
    std::string description_buffer;
    std::string type_buffer;

    // Whether the counted ids are texts of `texts` (the orders report's, sharing its pool).
    bool counted_ids_pooled = false;

    double amount(Unreadable column, std::string_view text) {
        const AmountCell cell = read_amount_cell(text);
        if (!cell.readable) [[unlikely]]
            unreadable->note(column, text, line);
        return cell.value;
    }

    // What the rules read from a description, its lower-case form looked at once for each
    // distinct text: a month's rows repeat a few thousand of them (product names, fee kinds).
    struct DescriptionFacts : ChargeFacts {
        std::string_view lower;
    };
    // Descriptions met so far, up to a bound: past it, a file of ever new descriptions has each
    // looked at afresh rather than kept.
    static constexpr std::size_t kKeptDescriptions = 1 << 16;
    TextMap<DescriptionFacts> description_facts;
    DescriptionFacts unkept;

    UnreadableTally* unreadable = nullptr;
    std::uint64_t line = 0;  // of the row being applied

    const DescriptionFacts& facts_of(std::string_view description);

    // The stored copy of a row's order id; for a counted one, `counted_id` is its entry.
    std::string_view stored_id(std::string_view order_id, std::size_t id_hash, bool order_shaped,
                               std::string_view counted_id) {
        if (order_shaped && counted_ids_pooled) return counted_id;
        return texts.intern(order_id, order_shaped ? id_hash : text_hash(order_id),
                            TextPool::Kind::key);
    }

    void apply(const CsvRecord& record, std::string_view order_id, bool order_shaped,
               std::size_t id_hash, std::string_view counted_id, std::string_view type,
               double total);
};

const CountedRowRules::DescriptionFacts& CountedRowRules::facts_of(std::string_view description) {
    const std::size_t hash = text_hash(description);
    const auto kept = description_facts.find(description, hash);
    if (kept != description_facts.end()) return kept->second;
    const std::string_view lower = lower_into(description, description_buffer);
    DescriptionFacts facts{charge_facts(lower), lower};
    if (description_facts.size() >= kKeptDescriptions) {
        unkept = facts;
        return unkept;
    }
    facts.lower = texts.copy(facts.lower);
    auto entry = description_facts
                     .try_emplace_stored(description, hash,
                                         [&](std::string_view text) { return texts.copy(text); })
                     .first;
    entry->second = facts;
    return entry->second;
}

void CountedRowRules::apply(const CsvRecord& record, std::string_view order_id, bool order_shaped,
                            std::size_t id_hash, std::string_view counted_id, std::string_view type,
                            double total) {
    // A row the scope lets in is counted. A charge's amount is its other transaction fees and
    // other; its fee, the four fee columns negated, is nothing for advertising and
    // reimbursements.
    totals.counted_rows = saturating_add(totals.counted_rows, std::uint64_t{1});
    const std::string_view description = col.description(record);
    const DescriptionFacts& facts = facts_of(description);
    const std::string_view d = facts.lower;
    const std::string_view own_sku = col.sku(record);
    if (may_be_shortened_number(own_sku) && is_shortened_number(own_sku)) {
        unreadable->note(kSku, own_sku, line);
    }
    const double product_sales = amount(kProductSales, col.product_sales(record));
    const double selling_fees = amount(kSellingFees, col.selling_fees(record));
    const double fba_fees = amount(kFbaFees, col.fba_fees(record));
    const double other_transaction_fees =
        amount(kOtherTransactionFees, col.other_transaction_fees(record));
    const double other = amount(kOther, col.other(record));
    const double amt = other_transaction_fees + other;
    const bool advertising = facts.advertising;
    const bool reimbursement_row = ascii_iequals(type, "reimbursements");
    const double fee = (advertising || reimbursement_row)
                           ? 0.0
                           : -(selling_fees + fba_fees + other_transaction_fees + other);

    // Sales, shipping credits, rebates and GST add up over every counted row; TCS and TDS are
    // withheld from the seller, so they add up negated.
    totals.product_sales += product_sales;
    totals.shipping_credits += amount(kShippingCredits, col.shipping_credits(record));
    totals.promotional_rebates += amount(kPromotionalRebates, col.promotional_rebates(record));
    totals.gst_on_sales += amount(kGst, col.gst(record));
    totals.tcs -= amount(kTcsCgst, col.tcs_cgst(record)) + amount(kTcsSgst, col.tcs_sgst(record)) +
                  amount(kTcsIgst, col.tcs_igst(record));
    totals.tds -= amount(kTds, col.tds(record));

    // An order row's total is settled money, for the month and for its order.
    std::string_view interned_order;
    if (order_shaped) {
        interned_order = stored_id(order_id, id_hash, order_shaped, counted_id);
        totals.net_settlement += total;
        // The two tables hold the same ids, so the set is entered only with a new one.
        auto [settled, added] =
            totals.settlement_by_order.try_emplace_hashed(interned_order, id_hash, 0.0);
        settled->second += total;
        if (added) totals.order_ids_seen.insert(interned_order, id_hash);
    }

    // A non-zero charge with a description the program does not know is listed under its type
    // and description, on order-shaped rows too, unless the row is an order or a refund.
    if (amt != 0.0 && !d.empty() && !ascii_iequals(type, "order") &&
        !ascii_iequals(type, "refund") && !facts.recognised) {
        ChargeTally& tally =
            totals.unrecognised_charges[ChargeKey{texts.intern(type), texts.intern(description)}];
        tally.rows = saturating_add(tally.rows, std::uint64_t{1});
        tally.amount += amt;
    }

    // A reimbursement row's charge amount is money given back.
    if (reimbursement_row) totals.reimbursements_received += amt;

    // An order row's fee columns are its fee lines, unless it is advertising or a
    // reimbursement, and an inventory reimbursement marks its order as reimbursed. Any other row
    // is ad spend when it is advertising, else an account charge of its total.
    if (order_shaped) {
        if (facts.inventory_reimbursement) {
            totals.reimbursed_order_ids.insert(interned_order);
        }
        if (!advertising && !reimbursement_row) {
            totals.selling_fees -= selling_fees;
            totals.fba_fees -= fba_fees;
            totals.other_transaction_fees -= other_transaction_fees;
            totals.other_fees -= other;
        }
    } else if (advertising) {
        totals.ad_spend -= amt;
    } else {
        const std::string_view type_lower = lower_into(type, type_buffer);
        totals.account_charges[account_charge_category(type_lower, d)] -= total;
    }

    // A weight-handling charge is a fee and a weight-handling credit its reversal; a
    // cancellation charge adds to the cancellation charges.
    const bool weight_handling = facts.weight_handling;
    if (weight_handling) {
        if (amt <= 0.0) {
            totals.weight_handling_fees -= amt;
        } else {
            totals.weight_handling_reversals += amt;
        }
    }
    if (facts.cancellation) totals.cancellation_charges -= amt;

    // A row with a transaction status other than "released" is money not yet released.
    const std::string_view status = col.status(record);
    if (!status.empty() && !ascii_iequals(status, "released")) totals.pending_release += total;

    // A row's sales and fee add to its SKU's totals, by the row's own SKU or the SKU its order
    // id stands with; a positive weight-handling fee of a row with an order id is listed with
    // the order.
    std::string_view sku;
    std::size_t sku_hash = 0;
    if (!own_sku.empty()) {
        sku_hash = text_hash(own_sku);
        sku = texts.intern(own_sku, sku_hash, TextPool::Kind::label);
    } else if (!order_id.empty()) {
        auto mapped = sku_by_order.find(order_id);
        if (mapped != sku_by_order.end()) {
            sku = mapped->second;
            sku_hash = text_hash(sku);
        }
    }
    SkuTransactionTotals* sku_totals = nullptr;
    if (!sku.empty()) {
        sku_totals = &totals.sku_totals.try_emplace_hashed(sku, sku_hash).first->second;
        sku_totals->net_product_sales += product_sales;
        sku_totals->attributed_fees += fee;
        if (!order_id.empty() && fee > 0.0 && weight_handling) {
            totals.weight_handling_charges.push_back(WeightHandlingCharge{
                order_shaped ? interned_order : stored_id(order_id, 0, false, {}), sku, fee});
        }
    }

    // A refund counts with its order id and its sales as the gross amount; its units and amount
    // add to a SKU only when the row names the SKU itself.
    if (ascii_iequals(type, "refund")) {
        totals.refund_count = saturating_add(totals.refund_count, std::uint64_t{1});
        if (!order_id.empty())
            totals.refunded_order_ids.insert(order_shaped ? interned_order
                                                          : stored_id(order_id, 0, false, {}));
        totals.refund_gross_amount += std::fabs(product_sales);
        if (!own_sku.empty()) {
            // Own SKU, so its totals were entered above.
            const std::string_view quantity_text = col.quantity(record);
            const std::int64_t quantity = parse_whole_number(quantity_text);
            if (quantity == 0 && quantity_unreadable(quantity_text, quantity)) {
                unreadable->note(kQuantity, quantity_text, line);
            }
            sku_totals->units_refunded =
                saturating_add(sku_totals->units_refunded, saturating_abs(quantity));
            sku_totals->refund_amount += std::fabs(product_sales);
        }
    }
}

Result<TransactionTotals> read_transactions(const ReportSource& source,
                                            const TransactionScope& scope) {
    auto first_reader = source.open();
    if (!first_reader.ok()) return std::move(first_reader).take_error();
    HeaderIndex index;
    CsvRecord header_record;
    {
        auto got = first_reader->next(header_record);
        if (!got.ok()) return failure_at(std::move(got), header_record, source.stream());
        if (*got) index = csv_header_index(header_record);
    }
    if (auto refusal = missing_columns_message(index, kTransactionsRequiredColumns, "an Amazon",
                                               kReportLabel)) {
        // A file that is not UTF-8 throughout fails for that first.
        if (source.checks_rest()) {
            auto rest = for_each_record(
                *first_reader, [](const CsvRecord&) {}, source.stream());
            if (!rest.ok()) return std::move(rest).take_error();
        }
        return fail(std::move(*refusal));
    }

    TransactionTotals totals;
    if (scope.texts) totals.texts = scope.texts;
    auto columns_check = check_report_columns(index, kReportLabel, kConsequences, known_columns());
    totals.missing_columns = std::move(columns_check.missing_columns);
    totals.unknown_columns = std::move(columns_check.unknown_columns);

    const Columns col(index);
    TextPool& texts = *totals.texts;
    const HeaderRow header_row(header_record);
    FileShape shape;
    UnreadableTally unreadable(kUnreadableColumns.size());

    TextMap<std::string_view> sku_by_order;
    // Rows are a few hundred bytes; the id tables are sized once rather than grown step by step.
    const std::size_t expected = static_cast<std::size_t>(
        std::min<std::uint64_t>(source.size() / 512, std::uint64_t{1} << 22));
    // Counted ids found in the orders report's pool leave its own index for the rest.
    if (!scope.texts) texts.reserve(expected);
    sku_by_order.reserve(expected);
    totals.settlement_by_order.reserve(expected);
    totals.order_ids_seen.reserve(expected);
    // No more order ids than rows: the tables' entries get as much room.
    static const TextSet kNoIds;
    const TextSet& counted_ids = scope.counted_order_ids ? *scope.counted_order_ids : kNoIds;
    auto first_pass = read_skus_by_order(
        *first_reader, col, header_row, texts, scope.texts ? counted_ids : kNoIds, sku_by_order,
        shape, source.size(),
        [&](std::size_t rows) {
            sku_by_order.reserve_entries(rows);
            totals.settlement_by_order.reserve_entries(rows);
            totals.order_ids_seen.reserve_entries(rows);
        },
        source.stream());
    if (!first_pass.ok()) return std::move(first_pass).take_error();
    if (shape.refusal) return fail(std::move(*shape.refusal));

    MonthMatcher month(scope.orders_month);
    CountedRowRules rules{col, texts, sku_by_order, totals, {}, {}, scope.texts != nullptr,
                          {},  {},    &unreadable,  0};

    // The dated span of each part of the file, when it holds more than one.
    struct Part {
        std::optional<DateTime> first;
        std::optional<DateTime> last;
        std::uint64_t line = 0;  // of its header row
    };
    std::vector<Part> parts(shape.skipped.empty() ? 0 : 1);
    std::size_t next_skipped = 0;

    auto second_pass = for_each_record(
        source.open(),
        [&](const CsvRecord& record) {
            if (next_skipped < shape.skipped.size()) [[unlikely]] {
                const std::uint64_t at = record.position.record;
                const auto [from, to] = shape.skipped[next_skipped];
                if (at >= from) {
                    if (at == to) {
                        parts.push_back(Part{{}, {}, shape.part_lines[next_skipped]});
                        ++next_skipped;
                    }
                    return;
                }
            }
            const std::uint64_t line = record.position.line;

            // An order's id is looked up in several tables; their slots are fetched from memory
            // while the rest of the row is read.
            const std::string_view order_id = col.order_id(record);
            const bool order_shaped = looks_like_order_id(order_id);
            std::size_t id_hash = 0;
            if (order_shaped) {
                id_hash = text_hash(order_id);
                counted_ids.prefetch(id_hash);
                totals.settlement_by_order.prefetch(id_hash);
                totals.order_ids_seen.prefetch(id_hash);
            }

            // Every dated row widens the payments' date range, transfers and rows out of scope
            // too.
            const std::string_view type = col.type(record);
            const std::string_view total_text = col.total(record);
            const AmountCell total_cell = read_amount_cell(total_text);
            if (!total_cell.readable) [[unlikely]]
                unreadable.note(kTotal, total_text, line);
            const double total = total_cell.value;
            const std::string_view date_text = col.date(record);
            DateCell date = read_date_cell(date_text);
            std::optional<DateTime>& at = date.at;
            if (date.unreadable || (date.ambiguous && shape.month_first_dates)) [[unlikely]] {
                unreadable.note(kDate, date_text, line);
                at.reset();
            }
            if (at) {
                widen(totals.first_payment_at, totals.last_payment_at, *at);
                if (!parts.empty()) widen(parts.back().first, parts.back().last, *at);
            }

            // A transfer to the bank is money paid out, never a counted row.
            if (ascii_iequals(type, "transfer")) {
                totals.transfers_to_bank -= total;
                return;
            }

            // An order row counts when the orders report counted its id, any other row unless it
            // is dated in another month than the orders'.
            std::string_view counted_id;
            if (order_shaped) {
                const auto counted = counted_ids.find(order_id, id_hash);
                if (counted == counted_ids.end()) return;
                counted_id = *counted;
            } else if (at && month.outside(*at)) {
                return;
            }

            rules.line = line;
            rules.apply(record, order_id, order_shaped, id_hash, counted_id, type, total);
        },
        source.stream());
    if (!second_pass.ok()) return std::move(second_pass).take_error();

    // Parts whose dated spans meet share rows: the same days exported twice.
    std::erase_if(parts, [](const Part& part) { return !part.first; });
    std::sort(parts.begin(), parts.end(),
              [](const Part& a, const Part& b) { return *a.first < *b.first; });
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const Part& before = parts[i - 1];
        if (*parts[i].first <= *before.last) {
            return fail(joined_transactions_overlap_text(std::max(parts[i].line, before.line)));
        }
        if (*parts[i].last < *before.last) parts[i].last = before.last;
    }
    totals.unreadable_values = unreadable.entries(kReportLabel, kUnreadableColumns);
    return totals;
}

}  // namespace

}  // namespace zt
