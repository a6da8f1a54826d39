#!/usr/bin/env python3
"""Prints a table file as dbfread reads it, one line per fact:

    version V records N header H record R
    field NAME TYPE WIDTH          (one per field, in order)
    record MARK 'VALUE' ...        (kept records in file order, then deleted ones)

Each value is printed without its trailing blanks; the script fails when a
value is not exactly its field's width or the record count disagrees.
"""
import sys

from dbfread import DBF


def main(path):
    table = DBF(path, raw=True, load=True, ignore_missing_memofile=True)
    h = table.header
    print(f"version {h.dbversion} records {h.numrecords} header {h.headerlen} record {h.recordlen}")
    for f in table.fields:
        print(f"field {f.name} {f.type} {f.length}")
    if len(table.records) + len(table.deleted) != h.numrecords:
        sys.exit(f"record count {h.numrecords} but {len(table.records)} kept and {len(table.deleted)} deleted")
    for mark, records in ((" ", table.records), ("*", table.deleted)):
        for rec in records:
            values = []
            for f in table.fields:
                raw = rec[f.name]
                if len(raw) != f.length:
                    sys.exit(f"{f.name} holds {len(raw)} bytes, not {f.length}")
                values.append(repr(raw.decode("latin-1").rstrip(" ")))
            print("record " + repr(mark) + " " + " ".join(values))


if __name__ == "__main__":
    main(sys.argv[1])
