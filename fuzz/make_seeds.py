#!/usr/bin/python3
"""Writes the workbook harnesses' seed corpora from the workbook fixtures (the Flipkart report
harness's from the Flipkart ones), and the request harnesses' corpora.

Besides each fixture as it is, a copy with every member stored uncompressed lets the fuzzer's
mutations reach the XML and records instead of dying in the deflate stream. The request seeds
are a few ordinary requests and one nested far deeper than any page sends, which a host must
refuse without recursing into it. The update and ads seeds are small files committed as they are.
    /usr/bin/python3 fuzz/make_seeds.py
"""
import os
import shutil
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures", "workbook")
SKIP = {"xl/theme/theme1.xml", "xl/styles.xml", "docProps/core.xml", "docProps/app.xml",
        "styles.xml", "meta.xml", "settings.xml"}

DAMAGED_XLS = [f"damaged_xls/{name}.xls" for name in
               ("difat_loop", "workbook_chain_loop", "strings_as_continue", "far_cells")]
SEEDS = {
    "workbook_xlsx": ["same_content/orders.xlsx", "malformed_xml/orders.xlsx"],
    "workbook_xlsb": ["same_content/orders.xlsb"],
    "workbook_ods": ["same_content/orders.ods"],
    "workbook_xls": ["same_content/orders.xls", "encrypted/orders.xlsx"] + DAMAGED_XLS,
    "workbook_xls_records": ["same_content/orders.xls"] + DAMAGED_XLS,
}

# Orders workbooks read as far as the report's answer.
FLIPKART = os.path.join(HERE, "..", "tests", "fixtures", "flipkart")
FLIPKART_SEEDS = {
    "flipkart_orders_report": ["worked_example/orders.xlsx", "headers_not_named/orders.xlsx"],
}

DEEP = 100_000
REQUESTS = {
    "bridge_messages": {
        "write.json": '{"cmd": "write_text_file", "args": {"path": "/tmp/r.csv", "contents": "a,b\\n"}}',
        "plugin.json": '{"cmd": "plugin:sql|execute", "args": {"db": "sqlite:zentally.db", '
                       '"query": "SELECT ?", "values": [1, 2.5, null, true, "x", [1], {"a": 1}]}}',
        "deep.json": '{"cmd": "preview_orders_file", "args": {"path": ' + "[" * DEEP + "]" * DEEP
                     + "}}",
    },
    "headless_requests": {
        "lines.txt": "\n".join([
            '{"id": 1, "cmd": "preview_orders_file", "args": {"path": "/tmp/orders.txt"}}',
            '{"id": "two", "cmd": "parse_flipkart_reports", "args": {"ordersReportPath": "a.xlsx", '
            '"settlementReportPaths": ["b.xlsx"], "adsReportPath": null}}',
            '{"id": 3, "cmd": "plugin:opener|open_url", "args": {"url": "https://x.example"}}',
            '{"id": 4, "cmd": "count", "args": {"n": 9223372036854775808, "m": -1, "f": 1e400}}',
            'not a request',
            '{"id": 5}\r',
        ]) + "\n",
        "deep.txt": '{"id": 1, "cmd": "write_text_file", "args": ' + "[" * DEEP + "]" * DEEP
                    + "}\n",
    },
}


def write_requests():
    for harness, files in REQUESTS.items():
        out = os.path.join(HERE, "seeds", harness)
        os.makedirs(out, exist_ok=True)
        for name, text in files.items():
            with open(os.path.join(out, name), "w", encoding="utf-8", newline="") as f:
                f.write(text)


def copy_stored(src, dst):
    """A copy with every member stored uncompressed, for mutations to reach the XML."""
    with zipfile.ZipFile(src) as s, zipfile.ZipFile(dst, "w", zipfile.ZIP_STORED) as d:
        for item in s.infolist():
            if item.filename not in SKIP:
                d.writestr(item.filename, s.read(item.filename))


def main():
    write_requests()
    for harness, files in FLIPKART_SEEDS.items():
        out = os.path.join(HERE, "seeds", harness)
        os.makedirs(out, exist_ok=True)
        for rel in files:
            base = rel.split("/")[0]
            shutil.copyfile(os.path.join(FLIPKART, rel), os.path.join(out, f"{base}.xlsx"))
            copy_stored(os.path.join(FLIPKART, rel), os.path.join(out, f"{base}_stored.xlsx"))
    for harness, files in SEEDS.items():
        out = os.path.join(HERE, "seeds", harness)
        os.makedirs(out, exist_ok=True)
        ext = harness.split("_")[1]
        for rel in files:
            base, file = rel.split("/")
            stem = file.split(".")[0]
            if stem != "orders":
                base += "_" + stem
            src = os.path.join(FIXTURES, rel)
            shutil.copyfile(src, os.path.join(out, f"{base}.{ext}"))
            if ext not in ("xls",):
                copy_stored(src, os.path.join(out, f"{base}_stored.{ext}"))


if __name__ == "__main__":
    main()
