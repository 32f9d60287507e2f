// The breakdowns against a plain restatement of their rules (ordered maps and sets, no indexes),
// over random months: small orders walk their earlier lines, large ones use sets, and both must
// give what the rules give.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/parse.hpp"
#include "common/text.hpp"
#include "parser/breakdowns.hpp"

namespace zt {
namespace {

// Builds 400 random months of order rows, order classes and payment totals, runs
// build_amazon_breakdowns on each, and recomputes the three breakdowns from the same inputs with
// std::map and std::set. The breakdowns checked are SKU rows, state rows and multi-SKU orders.
// Every third iteration has one or two orders and up to 149 rows, so one order repeats many lines;
// the rest spread up to 79 rows over up to 30 orders. Each iteration checks all three outputs
// against the restated rules. The loop stops at the first iteration that fails and reports its
// number.
TEST(AmazonBreakdownsReference, RandomMonthsAgreeWithThePlainRules) {
    // The fixed seed makes every run draw the same months, so a failing iter number reproduces.
    std::mt19937 rng(5);
    for (int iter = 0; iter < 400; ++iter) {
        // The views in orders, payments and classes point into this deque. emplace_back on a deque
        // never moves existing elements, so earlier views stay valid for the whole iteration.
        std::deque<std::string> store;
        auto keep = [&](std::string s) -> std::string_view {
            return store.emplace_back(std::move(s));
        };
        AmazonOrders orders;
        TransactionTotals payments;
        TextMap<OrderStatusClass> classes;
        // Gives 1 or 2 orders when iter is a multiple of 3, otherwise 1 to 30.
        int n_orders = iter % 3 == 0 ? 1 + rng() % 2 : 1 + rng() % 30;
        int n_skus = 1 + rng() % 6;
        // Two entries differ only by a space. The reference tallies key states by
        // to_upper(alnum_only(state)), so that rule decides how these two are grouped.
        const char* states[] = {"KERALA", "TAMIL NADU", "TAMILNADU", "Unknown", "GOA", "DELHI"};
        for (int o = 0; o < n_orders; ++o) {
            std::string_view id = keep("O" + std::to_string(o));
            // About one order in eight gets no class. The reference then leaves its rows out of
            // the order counts, the units and the state tallies. The classes drawn are the enum
            // values 0 to 6.
            if (rng() % 8 != 0) classes[id] = static_cast<OrderStatusClass>(rng() % 7);
            // A reimbursed order keeps its units even when its class would count them as returned.
            if (rng() % 4 == 0) payments.reimbursed_order_ids.insert(id);
            // The settlement is one of -20, -10, 0, 10 or 20; for example, a draw of 0 gives (0 -
            // 2) * 10 = -20. Equal settlements are common, which exercises the order-id tie-break
            // in the multi-SKU sort.
            if (rng() % 2 == 0) payments.settlement_by_order[id] = double(int(rng() % 5) - 2) * 10;
        }
        // Zero rows is possible and must yield empty state and multi-SKU lists.
        int n_rows = iter % 3 == 0 ? rng() % 150 : rng() % 80;
        for (int r = 0; r < n_rows; ++r) {
            OrderRow row;
            // Ids are drawn with repeats, so one order gets several lines, sometimes of the same
            // SKU.
            row.order_id = keep("O" + std::to_string(rng() % n_orders));
            row.sku = keep("S" + std::to_string(rng() % n_skus));
            row.cancelled = rng() % 4 == 0;
            row.status = row.cancelled ? "Cancelled" : (rng() % 2 ? "Shipped" : "Pending");
            row.state = states[rng() % 6];
            // Product names and ASINs are unique per row, so a check can tell which row supplied a
            // SKU's name.
            row.product_name = keep("P" + std::to_string(r));
            row.asin = keep("A" + std::to_string(r));
            // The quantity is 0 to 3, so zero-unit lines occur.
            row.quantity = rng() % 4;
            orders.order_rows.push_back(row);
            // Only non-cancelled rows reach sku_sales. A SKU whose rows are all cancelled
            // therefore gets no expected SKU row, unless payments also name it.
            if (!row.cancelled) {
                auto& s = orders.sku_sales[row.sku];
                s.units_sold += row.quantity;
                s.gross_item_sales += 10.0;
            }
        }
        // S9 never occurs in order rows, because SKUs are S0 to S5. It is known only from payments
        // and must get a row with zero counts and an empty product name.
        if (rng() % 2) payments.sku_totals[keep("S9")] = SkuTransactionTotals{1, 2, 3, 4};

        AmazonBreakdowns got = build_amazon_breakdowns(orders, payments, classes);

        // The rules, restated.
        std::map<std::string, SkuOrderStats> stats;
        // Holds (order id, SKU) pairs, so an order counts once per SKU however many lines it has.
        std::set<std::pair<std::string, std::string>> pairs;
        // Records the first row's name and ASIN for each SKU before the class check, so rows of
        // unclassified orders still supply the name.
        std::map<std::string, std::pair<std::string, std::string>> info;
        for (const OrderRow& row : orders.order_rows) {
            std::string sku(row.sku);
            if (!info.count(sku))
                info[sku] = {std::string(row.product_name), std::string(row.asin)};
            auto c = classes.find(row.order_id);
            if (c == classes.end()) continue;
            auto& st = stats[sku];
            OrderStatusClass cls = c->second;
            // Only the first line of a pair adds to the order counts. In transit, pending and any
            // other class not named here count as delivered.
            if (pairs.insert({std::string(row.order_id), sku}).second) {
                st.orders_total++;
                if (cls == OrderStatusClass::cancelled)
                    st.orders_cancelled++;
                else if (cls == OrderStatusClass::rto)
                    st.orders_rto++;
                else if (cls == OrderStatusClass::returned)
                    st.orders_returned++;
                else
                    st.orders_delivered++;
            }
            // Cancelled lines still count their order above but add no units.
            if (row.cancelled) continue;
            // A reimbursed order keeps its units whatever its class. For example, a returned order
            // that was reimbursed, with quantity 3, adds 3 to units_kept.
            bool kept = cls == OrderStatusClass::delivered || cls == OrderStatusClass::inTransit ||
                        cls == OrderStatusClass::pending ||
                        payments.reimbursed_order_ids.contains(row.order_id);
            (kept ? st.units_kept : st.units_returned) += row.quantity;
        }
        // The expected SKUs are the union of sku_sales and sku_totals keys, in std::set string
        // order, so got.sku_rows must be sorted the same way.
        std::set<std::string> skus;
        for (auto& [k, v] : orders.sku_sales) skus.insert(std::string(k));
        for (auto& [k, v] : payments.sku_totals) skus.insert(std::string(k));
        ASSERT_EQ(got.sku_rows.size(), skus.size());
        std::size_t i = 0;
        for (const std::string& sku : skus) {
            const SkuRow& row = got.sku_rows[i++];
            ASSERT_EQ(row.sku, sku);
            // A SKU with no classified rows expects all-zero counts.
            SkuOrderStats st = stats.count(sku) ? stats[sku] : SkuOrderStats{};
            EXPECT_EQ(row.orders_total, st.orders_total) << sku;
            EXPECT_EQ(row.orders_delivered, st.orders_delivered);
            EXPECT_EQ(row.orders_returned, st.orders_returned);
            EXPECT_EQ(row.orders_rto, st.orders_rto);
            EXPECT_EQ(row.orders_cancelled, st.orders_cancelled);
            EXPECT_EQ(row.units_kept, st.units_kept) << sku;
            EXPECT_EQ(row.units_returned, st.units_returned);
            std::string pn = info.count(sku) ? info[sku].first : "";
            EXPECT_EQ(row.product_name, pn);
        }

        // States.
        struct T {
            std::map<std::string, std::uint64_t> names;
            std::int64_t total = 0, d = 0, r = 0, rto = 0, c = 0;
        };
        std::map<std::string, T> tallies;
        std::set<std::string> seen;
        for (const OrderRow& row : orders.order_rows) {
            // Each order is tallied once, under the state of its first row. Later rows of that
            // order are ignored even if their state differs.
            if (!seen.insert(std::string(row.order_id)).second) continue;
            auto cl = classes.find(row.order_id);
            if (cl == classes.end()) continue;
            // Spellings that fold to the same key share one tally, while names keeps how often
            // each spelling occurred.
            T& t = tallies[to_upper(alnum_only(row.state))];
            t.names[std::string(row.state)]++;
            t.total++;
            if (cl->second == OrderStatusClass::cancelled)
                t.c++;
            else if (cl->second == OrderStatusClass::rto)
                t.rto++;
            else if (cl->second == OrderStatusClass::returned)
                t.r++;
            else
                t.d++;
        }
        std::vector<StateRow> ref;
        for (auto& [k, t] : tallies) {
            StateRow s;
            std::string best;
            std::uint64_t bc = 0;
            // The most frequent spelling is chosen, and a tie goes to the shorter one. For
            // example, a count of 2 for "TAMIL NADU" and 2 for "TAMILNADU" gives "TAMILNADU".
            // Equal count and length keeps the one first in map order.
            for (auto& [nm, cnt] : t.names)
                if (cnt > bc || (cnt == bc && nm.size() < best.size())) {
                    best = nm;
                    bc = cnt;
                }
            s.state = best;
            s.orders_total = t.total;
            s.delivered = t.d;
            s.returned = t.r;
            s.rto = t.rto;
            s.cancelled = t.c;
            ref.push_back(s);
        }
        // Rows are ordered by order count, highest first, then by the chosen spelling.
        std::stable_sort(ref.begin(), ref.end(), [](auto& a, auto& b) {
            if (a.orders_total != b.orders_total) return a.orders_total > b.orders_total;
            return a.state < b.state;
        });
        ASSERT_EQ(got.state_rows.size(), ref.size());
        for (std::size_t k = 0; k < ref.size(); ++k) {
            EXPECT_EQ(got.state_rows[k].state, ref[k].state);
            EXPECT_EQ(got.state_rows[k].orders_total, ref[k].orders_total);
            EXPECT_EQ(got.state_rows[k].delivered, ref[k].delivered);
            EXPECT_EQ(got.state_rows[k].cancelled, ref[k].cancelled);
        }

        // Multi-SKU.
        std::map<std::string, std::vector<const OrderRow*>> groups;
        for (const OrderRow& row : orders.order_rows)
            groups[std::string(row.order_id)].push_back(&row);
        std::vector<MultiSkuOrder> mref;
        for (auto& [id, rows] : groups) {
            std::map<std::string, MultiSkuLine> lines;
            // Lines of the same SKU merge with their units summed, and the first line keeps its
            // name and ASIN. Lines end up ordered by SKU text.
            for (auto* r : rows) {
                auto it = lines.find(std::string(r->sku));
                if (it != lines.end())
                    it->second.units += r->quantity;
                else
                    lines[std::string(r->sku)] =
                        MultiSkuLine{std::string(r->sku), std::string(r->product_name),
                                     std::string(r->asin), r->quantity};
            }
            // Only orders with at least two distinct SKUs are listed, with cancelled lines
            // included.
            if (lines.size() < 2) continue;
            MultiSkuOrder m;
            m.order_id = id;
            // The status comes from the order's first row.
            m.status = std::string(rows[0]->status);
            auto s = payments.settlement_by_order.find(id);
            // An order with no settlement entry sorts as 0.
            m.settlement = s != payments.settlement_by_order.end() ? s->second : 0.0;
            for (auto& [k, l] : lines) m.lines.push_back(l);
            mref.push_back(m);
        }
        // Orders are ranked by settlement, highest first, then by id as text, so "O10" comes
        // before "O2".
        std::stable_sort(mref.begin(), mref.end(), [](auto& a, auto& b) {
            if (a.settlement != b.settlement) return a.settlement > b.settlement;
            return a.order_id < b.order_id;
        });
        ASSERT_EQ(got.multi_sku_orders.size(), mref.size());
        for (std::size_t k = 0; k < mref.size(); ++k) {
            EXPECT_EQ(got.multi_sku_orders[k].order_id, mref[k].order_id);
            EXPECT_EQ(got.multi_sku_orders[k].status, mref[k].status);
            ASSERT_EQ(got.multi_sku_orders[k].lines.size(), mref[k].lines.size());
            for (std::size_t q = 0; q < mref[k].lines.size(); ++q) {
                EXPECT_EQ(got.multi_sku_orders[k].lines[q].sku, mref[k].lines[q].sku);
                EXPECT_EQ(got.multi_sku_orders[k].lines[q].units, mref[k].lines[q].units);
                EXPECT_EQ(got.multi_sku_orders[k].lines[q].product_name,
                          mref[k].lines[q].product_name);
            }
        }
        // Further iterations would repeat the same failure messages, so the loop stops here and
        // names the failing iteration.
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "iter " << iter;
            return;
        }
    }
}

}  // namespace
}  // namespace zt
