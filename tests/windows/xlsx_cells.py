#!/usr/bin/env python3
"""Prints every cell of an XLSX workbook, one line per cell: sheet name, reference, value.

scripts/test-windows compares the workbooks written on Windows and on Linux by these lines: the
cells must be identical, while the zip container (timestamps, compression) may differ."""
import sys
import zipfile
import xml.etree.ElementTree as ElementTree

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
RELATIONSHIPS = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"


def text_of(element):
    return "".join(node.text or "" for node in element.iter(MAIN + "t"))


def main(path):
    with zipfile.ZipFile(path) as workbook:
        names = set(workbook.namelist())
        shared = []
        if "xl/sharedStrings.xml" in names:
            root = ElementTree.fromstring(workbook.read("xl/sharedStrings.xml"))
            shared = [text_of(item) for item in root.iter(MAIN + "si")]
        targets = {}
        relations = ElementTree.fromstring(workbook.read("xl/_rels/workbook.xml.rels"))
        for relation in relations:
            targets[relation.get("Id")] = relation.get("Target")
        sheets = ElementTree.fromstring(workbook.read("xl/workbook.xml")).iter(MAIN + "sheet")
        for sheet in sheets:
            target = targets[sheet.get(RELATIONSHIPS + "id")].lstrip("/")
            member = target if target.startswith("xl/") else "xl/" + target
            for cell in ElementTree.fromstring(workbook.read(member)).iter(MAIN + "c"):
                kind = cell.get("t", "n")
                value = cell.find(MAIN + "v")
                if kind == "s" and value is not None:
                    shown = shared[int(value.text)]
                elif kind == "inlineStr":
                    shown = text_of(cell)
                else:
                    shown = value.text if value is not None else ""
                formula = cell.find(MAIN + "f")
                if formula is not None:
                    shown += " =" + (formula.text or "")
                print(f"{sheet.get('name')}\t{cell.get('r')}\t{kind}\t{shown}\tstyle {cell.get('s', '0')}")


if __name__ == "__main__":
    main(sys.argv[1])
