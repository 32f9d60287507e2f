/*
 * Breaks an Amazon month's order lines into per-SKU rows, per-state rows and orders holding
 * several SKUs. build_amazon_breakdowns indexes the rows by order once (index_orders), chaining
 * each order's lines in file order and attaching the order's class from `classes`. sku_work,
 * state_rows and multi_sku_orders then each walk that one index rather than looking ids up again.
 * SKU rows are finally merged from the orders' sales, the transaction totals and the per-SKU work,
 * each source optional per SKU.
 */
#include "parser/breakdowns.hpp"

#include <array>
#include <functional>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>

#include "common/ordering.hpp"
#include "common/saturating.hpp"
#include "common/text.hpp"

namespace zt {
namespace {

// Orders with more lines than this use a set instead of a walk over their earlier lines.
constexpr std::size_t kSmallOrder = 32;
// Marks "no row" and "no slot"; the largest size_t is never a valid index into a vector of rows.
constexpr std::size_t kNoRow = std::numeric_limits<std::size_t>::max();

// A line of these classes keeps its units; any other class counts them as returned unless the
// order was reimbursed (see sku_work).
bool keeps_units(OrderStatusClass cls) {
    return cls == OrderStatusClass::delivered || cls == OrderStatusClass::inTransit ||
           cls == OrderStatusClass::pending;
}

// The lines of each order, linked in file order, with the order's class. The id is its first
// line's.
struct OrderSlot {
    // Row index of the order's first line; the walk over its lines starts here.
    std::size_t first = kNoRow;
    // The chain's tail, so each new line is appended without walking the chain.
    std::size_t last = kNoRow;
    // Number of lines; decides between walking earlier lines and the set lookup (kSmallOrder).
    std::size_t count = 0;
    const OrderStatusClass* cls = nullptr;  // null when the id has no class
};

// Starting at slots[n].first and following next visits every line of order n in file order, ending
// at kNoRow; slot[i] gives row i's order.
struct OrderIndex {
    std::vector<OrderSlot> slots;   // in order of each order's first line
    std::vector<std::size_t> slot;  // per row
    std::vector<std::size_t> next;  // per row: the order's next line, or kNoRow
};

OrderIndex index_orders(const std::vector<OrderRow>& rows,
                        const TextMap<OrderStatusClass>& classes) {
    OrderIndex index;
    index.slot.resize(rows.size());
    index.next.assign(rows.size(), kNoRow);
    // Each classed id gets at most one slot, so the class count bounds the classed slots.
    index.slots.reserve(classes.size());
    // An order's slot is found through its entry in `classes`, whose position numbers it: no
    // table of its own to fill. Ids without a class (none, from the reader) have a map apart.
    std::vector<std::size_t> slot_of_class(classes.size(), kNoRow);
    TextMap<std::size_t> slot_of_unclassed;
    // Hashes are taken a few rows ahead and the class table's slots fetched meanwhile, so that
    // the look-ups wait for memory side by side rather than one by one.
    constexpr std::size_t kAhead = 16;
    // Ring of hashes: row i's hash sits at i % kAhead, computed kAhead rows before it is used.
    std::array<std::size_t, kAhead> ahead{};
    const auto start = [&](std::size_t i) {
        const std::size_t hash = text_hash(rows[i].order_id);
        ahead[i % kAhead] = hash;
        classes.prefetch(hash);
    };
    for (std::size_t i = 0; i < kAhead && i < rows.size(); ++i) start(i);
    // Carries the previous row's slot when a row shares its id; row 0 always takes the lookup
    // path, so kNoRow is never used as an index.
    std::size_t n = kNoRow;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string_view id = rows[i].order_id;
        const std::size_t hash = ahead[i % kAhead];
        // Row i + kAhead lands in the same ring cell as row i, so row i's hash must be read before
        // this overwrites it.
        if (i + kAhead < rows.size()) start(i + kAhead);
        // The lines of one order mostly stand together, sharing one stored id.
        const bool as_before = i > 0 && id.data() == rows[i - 1].order_id.data() &&
                               id.size() == rows[i - 1].order_id.size();
        if (!as_before) {
            const auto cls = classes.find(id, hash);
            std::size_t* known = nullptr;
            if (cls != classes.end()) {
                // The entry's position in `classes` numbers its cell in slot_of_class.
                known = &slot_of_class[static_cast<std::size_t>(cls - classes.begin())];
            } else {
                // An unclassed id still gets one slot so its lines are chained; that slot's cls
                // stays null.
                known = &slot_of_unclassed.try_emplace_hashed(id, hash, kNoRow).first->second;
            }
            // First line of this id: open a slot. A later, non-adjacent line of the same id finds
            // it through `known`.
            if (*known == kNoRow) {
                *known = index.slots.size();
                OrderSlot fresh;
                fresh.first = i;
                if (cls != classes.end()) fresh.cls = &cls->second;
                index.slots.push_back(fresh);
            }
            n = *known;
        }
        OrderSlot& slot = index.slots[n];
        // Links the previous tail to row i, extending the chain in file order.
        if (slot.last != kNoRow) index.next[slot.last] = i;
        slot.last = i;
        ++slot.count;
        index.slot[i] = n;
    }
    return index;
}

// Each of the four counters but orders_delivered takes one class; every other class falls through
// to orders_delivered.
void count_class(SkuOrderStats& stats, OrderStatusClass cls) {
    stats.orders_total = saturating_add(stats.orders_total, std::int64_t{1});
    std::int64_t* counter = &stats.orders_delivered;
    if (cls == OrderStatusClass::cancelled) counter = &stats.orders_cancelled;
    if (cls == OrderStatusClass::rto) counter = &stats.orders_rto;
    if (cls == OrderStatusClass::returned) counter = &stats.orders_returned;
    *counter = saturating_add(*counter, std::int64_t{1});
}

struct SkuWork {
    SkuOrderStats stats;
    SkuInfo info;
};

TextMap<SkuWork> sku_work(const std::vector<OrderRow>& rows, const OrderIndex& index,
                          const TransactionTotals& payments) {
    TextMap<SkuWork> work;
    // (order id, SKU) pairs already counted, used only for orders of more than kSmallOrder lines.
    std::set<std::pair<std::string_view, std::string_view>> counted_in_large_orders;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OrderRow& row = rows[i];
        // A SKU's info comes from its first line in the file, taken before the class check, so an
        // unclassed or cancelled line can supply it.
        auto [it, inserted] = work.try_emplace(row.sku);
        if (inserted) it->second.info = SkuInfo{row.product_name, row.asin};

        const OrderSlot& slot = index.slots[index.slot[i]];
        // Lines of unclassed orders give their SKU an entry but add no counts or units.
        if (slot.cls == nullptr) continue;
        const OrderStatusClass cls = *slot.cls;
        SkuWork& sku = it->second;

        bool first_of_pair = true;
        if (slot.count <= kSmallOrder) {
            // Walks the order's earlier lines; i lies on the chain, so the walk stops there. For
            // lines A, B, A of one order, the third finds row 0 and is not counted again.
            for (std::size_t j = slot.first; j != i; j = index.next[j]) {
                if (rows[j].sku == row.sku) {
                    first_of_pair = false;
                    break;
                }
            }
        } else {
            first_of_pair = counted_in_large_orders.emplace(row.order_id, row.sku).second;
        }
        if (first_of_pair) count_class(sku.stats, cls);

        // A cancelled line still counts toward its order's class, but its units are neither kept
        // nor returned.
        if (row.cancelled) continue;
        // A reimbursed order's units count as kept whatever its class.
        if (keeps_units(cls) || payments.reimbursed_order_ids.contains(row.order_id)) {
            sku.stats.units_kept = saturating_add(sku.stats.units_kept, row.quantity);
        } else {
            sku.stats.units_returned = saturating_add(sku.stats.units_returned, row.quantity);
        }
    }
    return work;
}

std::vector<StateRow> state_rows(const std::vector<OrderRow>& rows, const OrderIndex& index) {
    std::unordered_map<std::string, StateTally> tallies;
    // Caches the tally per exact written name so state_key runs once per distinct name; the
    // pointers stay valid because unordered_map never moves its elements on rehash.
    TextMap<StateTally*> tally_of_name;  // the same canonical name always gives the same key
    // One count per order, under the state written on its first line.
    for (const OrderSlot& slot : index.slots) {
        if (slot.cls == nullptr) continue;
        const OrderRow& row = rows[slot.first];
        auto cached = tally_of_name.find(row.state);
        StateTally* tally = nullptr;
        if (cached != tally_of_name.end()) {
            tally = cached->second;
        } else {
            tally = &tallies[state_key(row.state)];
            tally_of_name.emplace(row.state, tally);
        }
        ++tally->names[row.state];
        tally->orders_total = saturating_add(tally->orders_total, std::int64_t{1});
        std::int64_t* counter = &tally->delivered;
        if (*slot.cls == OrderStatusClass::cancelled) counter = &tally->cancelled;
        if (*slot.cls == OrderStatusClass::rto) counter = &tally->rto;
        if (*slot.cls == OrderStatusClass::returned) counter = &tally->returned;
        *counter = saturating_add(*counter, std::int64_t{1});
    }
    std::vector<StateRow> out;
    out.reserve(tallies.size());
    // The map's order is unspecified, so the rows are sorted afterwards.
    for (const auto& [key, tally] : tallies) out.push_back(state_breakdown_row(tally));
    sort_state_rows_by_orders_desc(out);
    return out;
}

std::vector<MultiSkuOrder> multi_sku_orders(const std::vector<OrderRow>& rows,
                                            const OrderIndex& index,
                                            const TransactionTotals& payments) {
    std::vector<MultiSkuOrder> out;
    // Reused across orders so its row vector keeps its capacity.
    OrderGroup group;
    for (const OrderSlot& slot : index.slots) {
        if (slot.count < 2) continue;  // one line holds one SKU
        group.rows.clear();
        for (std::size_t j = slot.first; j != kNoRow; j = index.next[j]) {
            group.rows.push_back(&rows[j]);
        }
        // The order takes its first line's status.
        group.status = rows[slot.first].status;
        if (auto order = build_multi_sku_order(rows[slot.first].order_id, group,
                                               payments.settlement_by_order)) {
            out.push_back(std::move(*order));
        }
    }
    sort_multi_sku_orders_by_settlement_desc(out);
    return out;
}

}  // namespace

std::string state_key(std::string_view state) {
    return to_upper(alnum_only(state));
}

std::optional<std::string_view> most_frequent(
    const std::map<std::string_view, std::uint64_t>& names) {
    std::optional<std::string_view> best;
    std::uint64_t best_count = 0;
    for (const auto& [name, count] : names) {
        // For counts {"TN": 3, "Tamil Nadu": 3}, "TN" wins by being shorter; a strictly higher
        // count always wins.
        bool better =
            !best || count > best_count || (count == best_count && name.size() < best->size());
        // Visiting in byte order, an equal count and length keeps the name met first.
        if (better) {
            best = name;
            best_count = count;
        }
    }
    return best;
}

StateRow state_breakdown_row(const StateTally& tally) {
    StateRow row;
    auto name = most_frequent(tally.names);
    row.state = name ? std::string(*name) : std::string("Unknown");
    row.orders_total = tally.orders_total;
    row.delivered = tally.delivered;
    row.returned = tally.returned;
    row.rto = tally.rto;
    row.cancelled = tally.cancelled;
    finalise_state_row(row);
    return row;
}

std::optional<MultiSkuOrder> build_multi_sku_order(std::string_view order_id,
                                                   const OrderGroup& group,
                                                   const TextMap<double>& settlement_by_order) {
    std::vector<MultiSkuLine> lines;
    TextMap<std::size_t> line_of;  // only for large orders
    // Same threshold as in sku_work: above 32 lines, SKUs are found by map instead of a linear
    // scan of the lines so far.
    const bool large = group.rows.size() > kSmallOrder;
    for (const OrderRow* row : group.rows) {
        std::size_t found = kNoRow;
        if (large) {
            auto it = line_of.find(row->sku);
            if (it != line_of.end()) found = it->second;
        } else {
            for (std::size_t k = 0; k < lines.size(); ++k) {
                if (lines[k].sku.view() == std::string_view(row->sku)) {
                    found = k;
                    break;
                }
            }
        }
        // A repeated SKU adds its quantity to the existing line; for lines A×1, A×2, B×1 the
        // result is A×3 and B×1.
        if (found != kNoRow) {
            lines[found].units = saturating_add(lines[found].units, row->quantity);
            continue;
        }
        if (large) line_of.emplace(row->sku, lines.size());
        lines.push_back(MultiSkuLine{SharedText(row->sku), SharedText(row->product_name),
                                     SharedText(row->asin), row->quantity});
    }
    // Several lines that all hold one SKU collapse to one line and give no record.
    if (lines.size() < 2) return std::nullopt;
    sort_multi_sku_lines_by_sku(lines);

    MultiSkuOrder order;
    order.order_id = SharedText(order_id);
    order.status = SharedText(group.status);
    auto settled = settlement_by_order.find(order_id);
    // An order the transaction report never counted shows a settlement of 0.0.
    order.settlement = settled != settlement_by_order.end() ? settled->second : 0.0;
    order.lines = std::move(lines);
    return order;
}

SkuRow amazon_sku_row(std::string_view sku, const SkuSales* sales,
                      const SkuTransactionTotals* totals, const SkuOrderStats* stats,
                      const SkuInfo* info) {
    SkuRow row;
    row.sku = SharedText(sku);
    if (info) {
        row.product_name = SharedText(info->product_name);
        row.asin = SharedText(info->asin);
    }
    if (sales) {
        row.units_sold = sales->units_sold;
        row.gross_item_sales = sales->gross_item_sales;
    }
    if (totals) {
        row.net_product_sales = totals->net_product_sales;
        row.attributed_fees = totals->attributed_fees;
        row.units_refunded = totals->units_refunded;
        row.refund_amount = totals->refund_amount;
    }
    if (stats) {
        row.orders_total = stats->orders_total;
        row.orders_delivered = stats->orders_delivered;
        row.orders_returned = stats->orders_returned;
        row.orders_rto = stats->orders_rto;
        row.orders_cancelled = stats->orders_cancelled;
        row.units_kept = stats->units_kept;
        row.units_returned = stats->units_returned;
    }
    finalise_sku_row(row);
    return row;
}

AmazonBreakdowns build_amazon_breakdowns(const AmazonOrders& orders,
                                         const TransactionTotals& payments,
                                         const TextMap<OrderStatusClass>& classes) {
    const std::vector<OrderRow>& rows = orders.order_rows;
    // Built once and shared by the three walks below.
    const OrderIndex index = index_orders(rows, classes);

    AmazonBreakdowns out;
    const TextMap<SkuWork> work = sku_work(rows, index, payments);
    out.state_rows = state_rows(rows, index);
    out.multi_sku_orders = multi_sku_orders(rows, index, payments);

    auto add_row = [&](std::string_view sku) {
        auto sales = orders.sku_sales.find(sku);
        auto totals = payments.sku_totals.find(sku);
        auto w = work.find(sku);
        out.sku_rows.push_back(
            amazon_sku_row(sku, sales != orders.sku_sales.end() ? &sales->second : nullptr,
                           totals != payments.sku_totals.end() ? &totals->second : nullptr,
                           w != work.end() ? &w->second.stats : nullptr,
                           w != work.end() ? &w->second.info : nullptr));
    };
    // Upper bound: every SKU of both sources, before the duplicates are skipped.
    out.sku_rows.reserve(orders.sku_sales.size() + payments.sku_totals.size());
    for (const auto& [sku, sales] : orders.sku_sales) add_row(sku);
    // SKUs known only from the transaction report are added here; rows come only from these two
    // maps' keys, so a SKU seen only in the order lines gets none.
    for (const auto& [sku, totals] : payments.sku_totals) {
        if (!orders.sku_sales.contains(sku)) add_row(sku);
    }
    // Both loops follow map order, so the final order comes only from this sort.
    sort_sku_rows_by_sku(out.sku_rows);
    return out;
}

}  // namespace zt
