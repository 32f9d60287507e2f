#!/usr/bin/python3
"""Writes a sound .xls of an orders sheet with xlwt: a header and ROWS rows of 10 columns (ids,
SKUs, names, amounts, statuses, dates as day numbers), seeded. 65,535 rows (the format's most)
make about 10.7 MB.
    /usr/bin/python3 bench/workbook/gen_xls.py OUT.xls [ROWS]
"""
import random
import sys

import xlwt


def main():
    path = sys.argv[1]
    rows = min(int(sys.argv[2]) if len(sys.argv) > 2 else 65535, 65535)
    rng = random.Random(1)
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Orders")
    header = ["order id", "sku", "product", "qty", "price", "status", "city", "state", "pin",
              "date"]
    for c, h in enumerate(header):
        ws.write(0, c, h)
    for r in range(1, rows + 1):
        row = [f"OD{100000000 + r}", f"SKU-{rng.randint(1, 500)}",
               f"Product name {rng.randint(1, 2000)}", rng.randint(1, 5),
               rng.randint(100, 99999) / 100, rng.choice(["Delivered", "Returned", "Cancelled"]),
               f"City{rng.randint(1, 300)}", f"State{rng.randint(1, 30)}",
               rng.randint(100000, 999999), 45500 + rng.randint(0, 30)]
        for c, v in enumerate(row):
            ws.write(r, c, v)
    wb.save(path)


main()
