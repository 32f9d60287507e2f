#!/usr/bin/python3
"""Writes the two sample Amazon reports of the invented seller (August 2026).

    /usr/bin/python3 tools/samples/make_sample_reports.py [out_dir]

out_dir defaults to src/samples/data. The output is fixed by SEED: running the script again
writes the same bytes. Every count the demo depends on is asserted before anything is written,
so a change that breaks one fails here instead of in the dashboard.
"""

import datetime as dt
import os
import random
import sys
from collections import Counter

SEED = 20260801
DOMAIN = "Amazon.in"
SETTLEMENT_ID = "14863092751"
UTC = dt.timezone.utc

# sku, asin, product name, unit price (GST incl.), GST %, merchant-fulfilled, lines, units
SKUS = [
    ("KT-STEEL-1L", "B0C4SAMP01", "Stainless Steel Insulated Water Bottle 1L, Leak Proof, Hot & Cold", 549, 18, False, 48, 55),
    ("KT-CHOP-BRD", "B0C4SAMP02", "Bamboo Chopping Board Large with Juice Groove", 699, 18, False, 31, 35),
    ("HM-CUSHN-16", "B0C4SAMP03", "Cotton Cushion Covers Set of 5, 16x16 inch, Jaipuri Print", 899, 5, False, 47, 53),
    ("HM-DOORMAT", "B0C4SAMP04", "Anti-Skid Microfibre Door Mat 40x60cm, Machine Washable", 399, 12, True, 44, 54),
    ("KT-SPICE-12", "B0C4SAMP05", "Stainless Steel Masala Dabba 12 Compartment with Spoons", 1299, 18, False, 28, 32),
    ("EL-CABLE-2M", "B0C4SAMP06", "Braided USB-C Fast Charging Cable 2m, 65W", 299, 18, False, 50, 54),
    ("EL-MOUSE-WL", "B0C4SAMP07", "Wireless Mouse Silent Click, 2.4GHz, 1600 DPI", 649, 18, False, 26, 31),
    ("BT-FACEWSH", "B0C4SAMP08", "Neem & Tea Tree Face Wash 150ml, Paraben Free", 249, 18, False, 45, 50),
    ("BT-HAIROIL", "B0C4SAMP09", "Cold Pressed Onion Hair Oil 200ml with Comb Applicator", 399, 18, True, 22, 25),
    ("ST-NOTEBK-5", "B0C4SAMP10", "Ruled Notebook Pack of 5, A5, 172 Pages", 349, 12, True, 29, 32),
    ("TY-PUZZLE-1", "B0C4SAMP11", "Wooden Jigsaw Puzzle Set for Kids, 60 Pieces", 499, 12, False, 24, 28),
    ("KT-LUNCH-3C", "B0C4SAMP12", "Insulated Lunch Box 3 Container Stainless Steel 1.2L", 1099, 18, False, 21, 22),
]
SKU = {row[0]: row for row in SKUS}

# Referral share of the price (per mille) and the FBA fee per unit in paise, by SKU.
REFERRAL_PER_MILLE = {
    "KT-STEEL-1L": 120, "KT-CHOP-BRD": 120, "HM-CUSHN-16": 110, "HM-DOORMAT": 110,
    "KT-SPICE-12": 120, "EL-CABLE-2M": 90, "EL-MOUSE-WL": 90, "BT-FACEWSH": 80,
    "BT-HAIROIL": 80, "ST-NOTEBK-5": 100, "TY-PUZZLE-1": 100, "KT-LUNCH-3C": 120,
}
FBA_FEE = {
    "KT-STEEL-1L": 5840, "KT-CHOP-BRD": 6720, "HM-CUSHN-16": 5310, "KT-SPICE-12": 7480,
    "EL-CABLE-2M": 4130, "EL-MOUSE-WL": 4720, "BT-FACEWSH": 4130, "TY-PUZZLE-1": 5900,
    "KT-LUNCH-3C": 7080,
}

PLACES = {
    "DELHI": [("New Delhi", "110042")],
    "RAJASTHAN": [("Jaipur", "302020")],
    "TELANGANA": [("Hyderabad", "500084")],
    "KARNATAKA": [("Bengaluru", "560037"), ("Mysuru", "570023")],
    "ODISHA": [("Bhubaneswar", "751024")],
    "MAHARASHTRA": [("Mumbai", "400072"), ("Pune", "411014")],
    "TAMIL NADU": [("Chennai", "600096"), ("Coimbatore", "641028")],
    "KERALA": [("Kochi", "682030")],
    "GUJARAT": [("Ahmedabad", "380015")],
    "HARYANA": [("Gurugram", "122018")],
    "WEST BENGAL": [("Kolkata", "700091")],
    "UTTAR PRADESH": [("Lucknow", "226010")],
}
STATE_LINES = {
    "KARNATAKA": 69, "MAHARASHTRA": 59, "TAMIL NADU": 48, "TELANGANA": 34, "DELHI": 29,
    "RAJASTHAN": 29, "GUJARAT": 29, "HARYANA": 28, "WEST BENGAL": 26, "UTTAR PRADESH": 26,
    "ODISHA": 22, "KERALA": 16,
}

DELIVERED = "Shipped - Delivered to Buyer"
SHIPPED = "Shipped"
RETURNED = "Shipped - Returned to Seller"
CANCELLED = "Cancelled"
# status: (orders, two-line orders)
STATUS_PLAN = {DELIVERED: (297, 33), SHIPPED: (39, 5), RETURNED: (21, 4), CANCELLED: (16, 0)}
MERCHANT_PAIRS = 8

ORDERS_HEADER = [
    "amazon-order-id", "merchant-order-id", "purchase-date", "last-updated-date", "order-status",
    "fulfillment-channel", "sales-channel", "order-channel", "url", "ship-service-level",
    "product-name", "sku", "asin", "item-status", "quantity", "currency", "item-price",
    "item-tax", "shipping-price", "shipping-tax", "gift-wrap-price", "gift-wrap-tax",
    "item-promotion-discount", "ship-promotion-discount", "ship-city", "ship-state",
    "ship-postal-code", "ship-country", "promotion-ids", "is-business-order",
    "purchase-order-number", "price-designation", "is-iba", "order-item-id", "is-prime",
]
PAYMENTS_PREAMBLE = [
    "Date Range Report",
    "Date Range: Aug 1, 2026 - Sep 22, 2026",
    "Definitions:",
    "Date/Time: Posted date/time of the transaction",
    "Type: Type of the transaction",
    "Order ID: The Amazon order identifier",
    "Total: The total amount credited or debited for this transaction",
    "",
]
PAYMENTS_HEADER = [
    "date/time", "settlement id", "type", "order id", "sku", "description", "quantity",
    "marketplace", "account type", "fulfillment", "order city", "order state", "order postal",
    "product sales", "shipping credits", "gift wrap credits", "promotional rebates",
    "total sales tax liable(GST before adjusting TCS)", "TCS-CGST", "TCS-SGST", "TCS-IGST",
    "TDS (Section 194-O)", "selling fees", "fba fees", "other transaction fees", "other", "total",
    "transaction status", "transaction release date",
]
AMOUNT_COLUMNS = PAYMENTS_HEADER[13:27]

WEIGHT_HANDLING_FEES = [7316] * 40 + [6844] * 25 + [6136] * 20
WEIGHT_HANDLING_OUTLIER = 30798
# Every four days from 3 August; August's eight total 22,298.00.
AUGUST_ADS = [228400, 279140, 296825, 253760, 310580, 265015, 287430, 308650]
SEPTEMBER_ADS = [384200, 331045, 299570, 346820, 312090, 275835]


def at(month, day, hour=0, minute=0, second=0):
    return dt.datetime(2026, month, day, hour, minute, second, tzinfo=UTC)


def money(paise):
    sign = "-" if paise < 0 else ""
    paise = abs(paise)
    return f"{sign}{paise // 100}.{paise % 100:02d}"


def share(paise, numerator, denominator):
    """paise * numerator / denominator rounded half up, in whole paise (non-negative input)."""
    return (2 * paise * numerator + denominator) // (2 * denominator)


def payments_date(moment):
    hour = moment.hour % 12 or 12
    meridiem = "AM" if moment.hour < 12 else "PM"
    return f"{moment.day} {moment.strftime('%b')} {moment.year} {hour}:{moment:%M}:{moment:%S} {meridiem} UTC"


class Order:
    def __init__(self, status, lines):
        self.status = status
        self.lines = lines  # [[sku, quantity, order_item_id], ...]
        self.id = ""
        self.purchased = None
        self.state = ""
        self.place = None
        self.prime = False
        self.paid_at = None  # the date of its Order line
        self.deferred = False
        self.refund_at = None
        self.extra = 0  # paise of transaction fee above the usual, on some merchant-fulfilled lines
        self.unpaid = False
        self.bottle = False


def line_amounts(sku, quantity):
    """Price, tax, product sales, selling fee, FBA fee, other fee of one order line (paise)."""
    _, _, _, unit, rate, merchant, _, _ = SKU[sku]
    price = unit * 100 * quantity
    tax = share(price, rate, 100 + rate)
    sales = price - tax
    return {
        "price": price,
        "tax": tax,
        "sales": sales,
        "selling": share(price, REFERRAL_PER_MILLE[sku], 1000) + (2000 if unit <= 500 else 3000) * quantity,
        "fba": 0 if merchant else FBA_FEE[sku] * quantity,
        "other": 3422 * quantity,
    }


def build_orders(rng):
    # The order lines of every SKU: its lines with quantity 1 or 2, then paired into two-SKU orders.
    pool = []
    for sku, _, _, _, _, _, lines, units in SKUS:
        doubles = units - lines
        pool += [[sku, 2]] * doubles + [[sku, 1]] * (lines - doubles)
    pool = [list(line) for line in pool]
    rng.shuffle(pool)

    def take_pairs(candidates, count):
        pairs = []
        while len(pairs) < count:
            first = candidates.pop()
            for i in range(len(candidates) - 1, -1, -1):
                if candidates[i][0] != first[0]:
                    pairs.append([first, candidates.pop(i)])
                    break
            else:
                raise SystemExit("no partner of another SKU left")
        return pairs

    merchant = [line for line in pool if SKU[line[0]][5]]
    amazon = [line for line in pool if not SKU[line[0]][5]]
    pairs = take_pairs(merchant, MERCHANT_PAIRS)
    pairs += take_pairs(amazon, sum(d for _, d in STATUS_PLAN.values()) - MERCHANT_PAIRS)
    rng.shuffle(pairs)
    singles = merchant + amazon
    rng.shuffle(singles)
    # Cancelled orders and the orders Amazon never paid are Amazon-fulfilled, which leaves every
    # merchant-fulfilled line paid and free to carry a weight-handling charge.
    singles.sort(key=lambda line: SKU[line[0]][5])

    orders = []
    cancelled = []
    for status, (count, two_line) in STATUS_PLAN.items():
        for _ in range(two_line):
            orders.append(Order(status, pairs.pop()))
        for _ in range(count - two_line):
            if status == CANCELLED:
                cancelled.append(Order(status, [singles.pop(0)]))
            else:
                orders.append(Order(status, [singles.pop()]))
    assert not pairs and not singles
    orders += cancelled
    return orders


def place_orders(rng, orders):
    # A few orders have a part to play and are placed first: the eight delivered orders of
    # 9 August that Amazon never paid (Amazon-fulfilled, so every merchant-fulfilled line is paid),
    # three delivered orders of 24 August whose money is deferred (one of two lines), and an
    # early water bottle that comes back and is reimbursed.
    delivered = [o for o in orders if o.status == DELIVERED]
    singles = [o for o in delivered if len(o.lines) == 1]
    fba_singles = [o for o in singles if not SKU[o.lines[0][0]][5]]
    bottle = next(o for o in fba_singles if o.lines[0][0] == "KT-STEEL-1L")
    unpaid = [o for o in fba_singles if o is not bottle][:8]
    deferred = [next(o for o in delivered if len(o.lines) == 2)]
    deferred += [o for o in singles if o is not bottle and o not in unpaid][:2]
    for order in orders:
        order.unpaid = order in unpaid
        order.deferred = order in deferred
    bottle.bottle = True

    # Shipped orders are the last three days' still on the road; the rest spread over 1-28
    # August, cancellations over the whole month.
    by_day = {day: [] for day in range(1, 32)}
    by_day[9] += unpaid
    by_day[24] += deferred
    by_day[3].append(bottle)
    shipped = [o for o in orders if o.status == SHIPPED]
    for i, order in enumerate(shipped):
        by_day[29 + i % 3].append(order)
    for order in orders:
        if order.status == CANCELLED:
            by_day[rng.randint(1, 31)].append(order)
    placed = {id(o) for day in by_day.values() for o in day}
    settled = [o for o in orders if o.status in (DELIVERED, RETURNED) and id(o) not in placed]
    for i, order in enumerate(settled):
        by_day[1 + i % 28].append(order)
    for day, day_orders in by_day.items():
        rng.shuffle(day_orders)
        earliest = 3 * 60 if day == 1 else 0
        for order in day_orders:
            minute = rng.randrange(earliest, 24 * 60)
            order.purchased = at(8, day, minute // 60, minute % 60)

    # States: two-line orders first, so the single lines can fill every state's count exactly.
    room = dict(STATE_LINES)
    for order in sorted(orders, key=lambda o: -len(o.lines)):
        need = len(order.lines)
        choices = [s for s in sorted(room) if room[s] >= need]
        state = rng.choices(choices, weights=[room[s] for s in choices])[0]
        room[state] -= need
        order.state = state
        order.place = rng.choice(PLACES[state])
    assert all(v == 0 for v in room.values())

    # Prime: 167 lines, all of Amazon-fulfilled orders.
    fba = [o for o in orders if not SKU[o.lines[0][0]][5]]
    two = [o for o in fba if len(o.lines) == 2]
    one = [o for o in fba if len(o.lines) == 1]
    for order in rng.sample(two, 15) + rng.sample(one, 167 - 30):
        order.prime = True

    ids = set()
    item_ids = set()
    for order in orders:
        while not order.id or order.id in ids:
            order.id = f"{rng.randint(402, 408)}-{rng.randrange(10**7):07d}-{rng.randrange(10**7):07d}"
        ids.add(order.id)
        for line in order.lines:
            item = 0
            while item == 0 or item in item_ids:
                item = rng.randrange(10**13, 10**14)
            item_ids.add(item)
            line.append(item)
    return by_day, ids


def orders_file(by_day):
    rows = ["\t".join(ORDERS_HEADER)]
    for day in range(1, 32):
        for order in by_day[day]:
            for sku, quantity, item_id in order.lines:
                _, asin, name, _, _, merchant, _, _ = SKU[sku]
                amounts = line_amounts(sku, quantity)
                fields = [
                    order.id, "", order.purchased.strftime("%Y-%m-%dT%H:%M:%S+00:00"),
                    (order.purchased + dt.timedelta(days=2)).strftime("%Y-%m-%dT%H:%M:%S+00:00"),
                    order.status, "Merchant" if merchant else "Amazon", DOMAIN, "", "",
                    "Standard" if merchant else "SecondDay", name, sku, asin,
                    "Cancelled" if order.status == CANCELLED else "Shipped", str(quantity), "INR",
                    money(amounts["price"]), money(amounts["tax"]), "0.00", "0.00", "0.00", "0.00",
                    "0.00", "0.00", order.place[0], order.state, order.place[1], "IN", "",
                    "false", "", "", "false", str(item_id), "true" if order.prime else "false",
                ]
                assert len(fields) == 35
                rows.append("\t".join(fields))
    return "".join(row + "\r\n" for row in rows)


def blank_payment(moment, kind, description):
    row = dict.fromkeys(PAYMENTS_HEADER, "")
    row.update({
        "date/time": payments_date(moment), "settlement id": SETTLEMENT_ID, "type": kind,
        "description": description, "marketplace": DOMAIN, "transaction status": "Released",
    })
    row["_at"] = moment
    return row


def order_payment(moment, order_id, lines, state, place, kind="Order"):
    """The Order (or Refund) line of an order: the first line's SKU, the sums of every line."""
    sku = lines[0][0]
    _, _, name, _, _, merchant, _, _ = SKU[sku]
    total = Counter()
    for line_sku, quantity in lines:
        total.update(line_amounts(line_sku, quantity))
    row = blank_payment(moment, kind, name)
    row.update({
        "order id": order_id, "sku": sku, "quantity": str(sum(q for _, q in lines)),
        "account type": "Standard Orders", "fulfillment": "Seller" if merchant else "Amazon",
        "order city": place[0], "order state": state, "order postal": place[1],
    })
    # TCS and TDS are levied on the line's own sums: 1 % of its product sales (halved into the
    # two state taxes within KARNATAKA) and 0.1 % of its price.
    cgst = sgst = igst = 0
    if state == "KARNATAKA":
        cgst = sgst = share(total["sales"], 1, 200)
    else:
        igst = share(total["sales"], 1, 100)
    sign = 1 if kind == "Order" else -1
    amounts = {
        "product sales": sign * total["sales"],
        "total sales tax liable(GST before adjusting TCS)": sign * total["tax"],
        "TCS-CGST": -sign * cgst, "TCS-SGST": -sign * sgst, "TCS-IGST": -sign * igst,
        "selling fees": -sign * total["selling"],
    }
    if kind == "Order":
        amounts.update({
            "TDS (Section 194-O)": -share(total["price"], 1, 1000), "fba fees": -total["fba"],
            "other transaction fees": -total["other"],
        })
    # Only these are written; an amount column the line does not use stays empty.
    for column, paise in amounts.items():
        row[column] = money(paise)
    row["total"] = money(sum(amounts.values()))
    row["_total"] = sum(amounts.values())
    return row


def charge(moment, kind, description, column, paise, order_id="", sku=""):
    row = blank_payment(moment, kind, description)
    row.update({"order id": order_id, "sku": sku, column: money(paise), "total": money(paise)})
    return row


def random_time(rng, month, day, earliest=0, latest=24 * 3600 - 1):
    second = rng.randint(earliest, latest)
    return at(month, day) + dt.timedelta(seconds=second)


def build_payments(rng, orders, ids):
    rows = []
    rows.append(charge(at(8, 1, 2, 5, 18), "Service Fee", "Subscription", "other", -117882))

    unpaid = [o for o in orders if o.unpaid]
    deferred = [o for o in orders if o.deferred]
    paid = [o for o in orders if o.status != CANCELLED and not o.unpaid]

    # Amazon posts an order a few hours to two days after it was placed; the 52 latest orders
    # are posted in September.
    paid.sort(key=lambda o: o.purchased)
    for i, order in enumerate(paid):
        if order.deferred:
            order.paid_at = random_time(rng, 8, 27, 9 * 3600, 20 * 3600)
        elif i >= len(paid) - 52:
            start = max(order.purchased + dt.timedelta(hours=30), at(9, 1))
            order.paid_at = start + dt.timedelta(seconds=rng.randrange(36 * 3600))
        else:
            order.paid_at = order.purchased + dt.timedelta(seconds=rng.randint(4 * 3600, 44 * 3600))
            order.paid_at = min(order.paid_at, at(8, 31, 23, 30) - dt.timedelta(seconds=rng.randrange(3600)))
            assert order.paid_at > order.purchased

    # Some merchant-fulfilled lines pay a little more than the usual per-unit transaction fee.
    for order in paid:
        if SKU[order.lines[0][0]][5] and rng.random() < 0.3:
            order.extra = 1180

    for order in paid:
        lines = [(sku, q) for sku, q, _ in order.lines]
        if order.deferred:
            # Deferred money is held per item, so the two-line order's deferred line carries
            # its first item alone; only the product sales and the total are known yet.
            if len(lines) == 2:
                lines = lines[:1]
            row = order_payment(order.paid_at, order.id, lines, order.state, order.place)
            kept = {"product sales": row["product sales"], "total": row["total"]}
            for column in AMOUNT_COLUMNS:
                row[column] = ""
            row.update(kept)
            row.update({
                "account type": "", "fulfillment": "", "order city": "", "order state": "",
                "order postal": "", "transaction status": "Deferred",
                "transaction release date": payments_date(random_time(rng, 9, 9, 8 * 3600, 18 * 3600)),
            })
        else:
            row = order_payment(order.paid_at, order.id, lines, order.state, order.place)
            if order.extra:
                otf = -3422 * sum(q for _, q in lines) - order.extra
                row["other transaction fees"] = money(otf)
                row["_total"] -= order.extra
                row["total"] = money(row["_total"])
        rows.append(row)

    # Refunds: 29 delivered one-line orders, 21 refunded in August and 8 in September; one of
    # August's is the water bottle that Amazon then reimbursed.
    candidates = [o for o in paid if o.status == DELIVERED and len(o.lines) == 1 and not o.deferred]
    bottle = next(o for o in candidates if o.bottle)
    early = [o for o in candidates if o is not bottle and o.purchased.day <= 17]
    late = [o for o in candidates if 20 <= o.purchased.day <= 27]
    refunded = [bottle] + rng.sample(early, 20)
    for order in refunded:
        latest = (at(8, 31, 20) - order.paid_at).total_seconds()
        order.refund_at = order.paid_at + dt.timedelta(seconds=rng.randint(3 * 86400, int(min(latest, 12 * 86400))))
    bottle.refund_at = min(bottle.refund_at, at(8, 19, 11, 42, 7))
    for order in rng.sample(late, 8):
        order.refund_at = max(order.paid_at + dt.timedelta(days=4), at(9, 1)) + dt.timedelta(seconds=rng.randrange(6 * 86400))
        refunded.append(order)
    for order in refunded:
        sku, quantity, _ = order.lines[0]
        rows.append(order_payment(order.refund_at, order.id, [(sku, quantity)], order.state, order.place, "Refund"))
    rows.append(charge(at(8, 20, 14, 37, 52), "Reimbursements", "FBA Inventory Reimbursement - Customer Return",
                       "other", 45018, bottle.id, "KT-STEEL-1L"))

    # Easy Ship weight handling: 78 charges on merchant-fulfilled lines, 8 on others, one of them
    # (a notebook order, charged on 22 August) far above the usual.
    merchant_lines = [(o, line[0]) for o in paid for line in o.lines if SKU[line[0]][5]]
    amazon_lines = [(o, line[0]) for o in paid for line in o.lines if not SKU[line[0]][5]]
    charged = rng.sample(merchant_lines, 78) + rng.sample(amazon_lines, 8)
    outlier = next(i for i, (o, sku) in enumerate(charged)
                   if sku == "ST-NOTEBK-5" and o.paid_at < at(8, 22) and not o.deferred)
    fees = list(WEIGHT_HANDLING_FEES)
    rng.shuffle(fees)
    for i, (order, sku) in enumerate(charged):
        if i == outlier:
            moment, fee = random_time(rng, 8, 22, 6 * 3600, 22 * 3600), WEIGHT_HANDLING_OUTLIER
        else:
            moment, fee = order.paid_at + dt.timedelta(seconds=rng.randint(600, 20 * 3600)), fees.pop()
        rows.append(charge(moment, "Service Fee", "Easy Ship Weight Handling Fees", "other transaction fees",
                           -fee, order.id, sku))
    assert not fees

    for i, paise in enumerate(AUGUST_ADS):
        rows.append(charge(random_time(rng, 8, 3 + 4 * i), "Service Fee", "Cost of Advertising", "other", -paise))
    for i, paise in enumerate(SEPTEMBER_ADS):
        rows.append(charge(random_time(rng, 9, 2 + 4 * i), "Service Fee", "Cost of Advertising", "other", -paise))
    rows.append(charge(at(8, 12, 10, 14, 33), "Service Fee", "FBA Inbound Pickup Service", "other", -82600))
    rows.append(charge(at(8, 7, 4, 51, 26), "FBA Inventory Fee", "FBA storage fee", "other", -148736))
    rows.append(charge(at(8, 7, 9, 2, 44), "Transfer", "Payment to bank account", "total", -10534700))
    rows.append(charge(at(8, 21, 8, 47, 15), "Transfer", "Payment to bank account", "total", -11348700))

    # September's own orders, which the August analysis leaves out; the last is on 23 September.
    places = [(state, place) for state, options in PLACES.items() for place in options]
    for i in range(135):
        order_id = ""
        while not order_id or order_id in ids:
            order_id = f"{rng.randint(402, 408)}-{rng.randrange(10**7):07d}-{rng.randrange(10**7):07d}"
        ids.add(order_id)
        sku = SKUS[rng.randrange(len(SKUS))][0]
        quantity = 2 if rng.random() < 0.12 else 1
        state, place = rng.choice(places)
        if i == 134:
            moment = at(9, 23, 16, 8, 41)
        else:
            moment = random_time(rng, 9, rng.randint(2, 23), 0, 15 * 3600)
        rows.append(order_payment(moment, order_id, [(sku, quantity)], state, place))
    return rows, unpaid, deferred


def payments_file(rng, rows):
    # Posted lines come roughly by day but not in date order, as in the real download.
    first = rows[0]
    rest = sorted(rows[1:], key=lambda r: r["_at"])
    by_day = {}
    for row in rest:
        by_day.setdefault(row["_at"].date(), []).append(row)
    ordered = [first]
    for day in sorted(by_day):
        group = by_day[day]
        rng.shuffle(group)
        ordered += group

    def line(fields):
        return ",".join('"' + f + '"' for f in fields) + "\r\n"

    text = "".join(line([p]) for p in PAYMENTS_PREAMBLE)
    text += line(PAYMENTS_HEADER)
    for row in ordered:
        text += line([row[c] for c in PAYMENTS_HEADER])
    return text


def check(orders, rows, unpaid, deferred):
    assert len(orders) == 373
    lines = [(o, l) for o in orders for l in o.lines]
    assert len(lines) == 415
    assert Counter(len(o.lines) for o in orders) == {1: 331, 2: 42}
    assert all(len({l[0] for l in o.lines}) == len(o.lines) for o in orders)
    for status, (count, two_line) in STATUS_PLAN.items():
        mine = [o for o in orders if o.status == status]
        assert len(mine) == count and sum(len(o.lines) == 2 for o in mine) == two_line
    assert all(o.purchased.day >= 29 for o in orders if o.status == SHIPPED)
    assert {o.purchased.day for o in orders} == set(range(1, 32))
    assert sum(SKU[l[0]][5] for _, l in lines) == 95
    assert Counter(l[1] for _, l in lines) == {1: 359, 2: 56}
    assert sum(o.prime for o, _ in lines) == 167
    assert Counter(o.state for o, _ in lines) == STATE_LINES
    for sku, _, _, _, _, _, count, units in SKUS:
        assert sum(l[0] == sku for _, l in lines) == count
        assert sum(l[1] for _, l in lines if l[0] == sku) == units

    assert len(rows) == 619
    kinds = Counter((r["type"], r["description"] if r["type"] not in ("Order", "Refund") else "") for r in rows)
    assert kinds == {
        ("Order", ""): 484, ("Refund", ""): 29, ("Service Fee", "Easy Ship Weight Handling Fees"): 86,
        ("Service Fee", "Cost of Advertising"): 14, ("Service Fee", "Subscription"): 1,
        ("Service Fee", "FBA Inbound Pickup Service"): 1, ("Transfer", "Payment to bank account"): 2,
        ("FBA Inventory Fee", "FBA storage fee"): 1,
        ("Reimbursements", "FBA Inventory Reimbursement - Customer Return"): 1,
    }, kinds
    report_ids = {o.id for o in orders}
    order_rows = [r for r in rows if r["type"] == "Order"]
    assert len({r["order id"] for r in order_rows}) == 484
    assert sum(r["order id"] in report_ids and r["_at"].month == 8 for r in order_rows) == 297
    assert sum(r["order id"] in report_ids and r["_at"].month == 9 for r in order_rows) == 52
    assert sum(r["order id"] not in report_ids and r["_at"].month == 9 for r in order_rows) == 135
    assert sum(r["transaction status"] == "Deferred" for r in rows) == 3
    refunds = [r for r in rows if r["type"] == "Refund"]
    assert Counter(r["_at"].month for r in refunds) == {8: 21, 9: 8}
    moments = [r["_at"] for r in rows]
    assert min(moments) == at(8, 1, 2, 5, 18) and max(moments).date() == dt.date(2026, 9, 23)
    ads = [r for r in rows if r["description"] == "Cost of Advertising"]
    assert sum(AUGUST_ADS) == 2229800 and Counter(r["_at"].month for r in ads) == {8: 8, 9: 6}
    assert min(AUGUST_ADS + SEPTEMBER_ADS) == 228400 and max(AUGUST_ADS + SEPTEMBER_ADS) == 384200
    seen = {r["order id"] for r in rows if r["order id"]}
    missing = [o for o in orders if o.id not in seen]
    assert sorted(o.id for o in missing) == sorted(
        [o.id for o in orders if o.status == CANCELLED] + [o.id for o in unpaid])
    assert all(o.purchased.date() == dt.date(2026, 8, 9) for o in unpaid)
    assert all(o.purchased.day == 24 and o.paid_at.date() == dt.date(2026, 8, 27) for o in deferred)
    for r in rows:
        assert r["_at"] >= at(8, 1)
        for column in PAYMENTS_HEADER:
            assert '"' not in r[column] and "\n" not in r[column]


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "samples", "data")
    rng = random.Random(SEED)
    orders = build_orders(rng)
    by_day, ids = place_orders(rng, orders)
    rows, unpaid, deferred = build_payments(rng, orders, ids)
    check(orders, rows, unpaid, deferred)
    orders_text = orders_file(by_day)
    payments_text = payments_file(rng, rows)
    os.makedirs(out_dir, exist_ok=True)
    for name, text in (("sample-orders.txt", orders_text), ("sample-payments.csv", payments_text)):
        data = text.encode("ascii")
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes, {text.count(chr(10))} lines")


if __name__ == "__main__":
    main()
