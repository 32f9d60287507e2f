#!/usr/bin/python3
"""Writes the workbook harnesses' seed corpora from the workbook fixtures.

Besides each fixture as it is, a copy with every member stored uncompressed lets the fuzzer's
mutations reach the XML and records instead of dying in the deflate stream.
    /usr/bin/python3 fuzz/make_seeds.py
"""
import os
import shutil
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures", "workbook")
SKIP = {"xl/theme/theme1.xml", "xl/styles.xml", "docProps/core.xml", "docProps/app.xml",
        "styles.xml", "meta.xml", "settings.xml"}

SEEDS = {
    "workbook_xlsx": ["same_content/orders.xlsx", "malformed_xml/orders.xlsx"],
    "workbook_xlsb": ["same_content/orders.xlsb"],
    "workbook_ods": ["same_content/orders.ods"],
    "workbook_xls": ["same_content/orders.xls", "encrypted/orders.xlsx"],
    "workbook_xls_records": ["same_content/orders.xls"],
}


def main():
    for harness, files in SEEDS.items():
        out = os.path.join(HERE, "seeds", harness)
        os.makedirs(out, exist_ok=True)
        ext = harness.split("_")[1]
        for rel in files:
            base = rel.split("/")[0]
            src = os.path.join(FIXTURES, rel)
            shutil.copyfile(src, os.path.join(out, f"{base}.{ext}"))
            if ext not in ("xls",):
                with zipfile.ZipFile(src) as s, zipfile.ZipFile(
                        os.path.join(out, f"{base}_stored.{ext}"), "w", zipfile.ZIP_STORED) as d:
                    for item in s.infolist():
                        if item.filename not in SKIP:
                            d.writestr(item.filename, s.read(item.filename))


if __name__ == "__main__":
    main()
