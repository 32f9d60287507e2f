#!/usr/bin/python3
"""Reads the sheet into rows of text with openpyxl in read-only mode; prints the seconds."""
import json
import sys
import time

import openpyxl


def main():
    path, sheet = sys.argv[1], sys.argv[2]
    start = time.perf_counter()
    wb = openpyxl.load_workbook(path, read_only=True, data_only=True)
    rows = [["" if v is None else str(v) for v in row] for row in wb[sheet].iter_rows(values_only=True)]
    wb.close()
    print(json.dumps({"seconds": round(time.perf_counter() - start, 3), "rows": len(rows)}))


main()
