#!/usr/bin/env python3
"""Whether SQLite files hold the same tables: the same tables with the same columns, and in each
table the same rows, every value with its storage type (125 the integer is not 125.0 the real
nor '125' the text). The order rows were written in is no part of the result: rows are compared
as a multiset, as the differential test compares the two engines.

    bench/same_tables.py A.db B.db [C.db ...] [--show N]

Each further file is compared with the first. Exits 0 when they all hold the same tables, 1
naming the first differences (up to N rows of each side per table) when one does not, 2 when a
file cannot be read."""
import argparse
import hashlib
import sqlite3
import sys

DIGEST_MASK = (1 << 128) - 1


def quoted(name):
    return '"' + name.replace('"', '""') + '"'


def open_database(path):
    with open(path, "rb") as file:
        if file.read(16) != b"SQLite format 3\x00":
            raise sqlite3.DatabaseError(f"{path} is not a SQLite database")
    # Opened for writing although nothing is written: a read-only connection to a file in
    # write-ahead logging cannot remove the log files it opens, and would leave them beside it.
    return sqlite3.connect(path)


def tables(db, schema="main"):
    return [row[0] for row in db.execute(
        f"SELECT name FROM {schema}.sqlite_master WHERE type = 'table' "
        "AND name NOT LIKE 'sqlite_%' ORDER BY name")]


def columns(db, table, schema="main"):
    # Name and declared type, in order: a value's type in a column depends on both.
    return [(row[1], row[2]) for row in
            db.execute(f"PRAGMA {schema}.table_info({quoted(table)})")]


def digest(db, table):
    """The table's rows as a multiset: their number and the sum of a 128-bit hash of each row.
    A row's repr tells a value's type (125, 125.0, '125', b'125', None) and a real to its last
    bit; the sum does not depend on the order the rows come in."""
    total, count = 0, 0
    for row in db.execute(f"SELECT * FROM {quoted(table)}"):
        hashed = hashlib.blake2b(repr(row).encode(), digest_size=16).digest()
        total = (total + int.from_bytes(hashed, "little")) & DIGEST_MASK
        count += 1
    return count, total


class Tables:
    """One file's tables, their columns and, when first asked for, their digests."""

    def __init__(self, path):
        self.path = path
        self.db = open_database(path)
        self.names = tables(self.db)
        self.columns = {name: columns(self.db, name) for name in self.names}
        self.digests = {}

    def digest(self, name):
        if name not in self.digests:
            self.digests[name] = digest(self.db, name)
        return self.digests[name]


def typed(names):
    """Each column beside its storage type: rows group together only where every value and its
    type are the same (SQLite compares 125 and 125.0 as equal, their types tell them apart)."""
    return ", ".join(f"{quoted(n)} AS v{i}, typeof({quoted(n)}) AS t{i}"
                     for i, n in enumerate(names))


def shown(row):
    values = []
    for i in range(0, len(row), 2):
        value, kind = row[i], row[i + 1]
        values.append(f"{kind}:{'' if value is None else value}")
    return " | ".join(values)


def rows_that_differ(path_a, path_b, name, names, show):
    """The rows of one table that the two files do not share, named."""
    db = open_database(path_a)
    db.execute("ATTACH DATABASE ? AS b", (path_b,))
    values = typed(names)
    grouped = ", ".join(f"v{i}, t{i}" for i in range(len(names)))
    t = quoted(name)
    # Each distinct row with how many more times A holds it than B: what is left after the rows
    # both hold cancel out.
    rows = db.execute(
        f"SELECT {grouped}, sum(n) FROM (SELECT {values}, 1 AS n FROM main.{t} "
        f"UNION ALL SELECT {values}, -1 AS n FROM b.{t}) "
        f"GROUP BY {grouped} HAVING sum(n) <> 0 ORDER BY {grouped}").fetchall()
    count_a = db.execute(f"SELECT count(*) FROM main.{t}").fetchone()[0]
    count_b = db.execute(f"SELECT count(*) FROM b.{t}").fetchone()[0]
    db.close()
    only_a = [(r[:-1], r[-1]) for r in rows if r[-1] > 0]
    only_b = [(r[:-1], -r[-1]) for r in rows if r[-1] < 0]
    lines = [f"table {name}: {count_a} rows in A, {count_b} in B; "
             f"{sum(n for _, n in only_a)} rows only in A, {sum(n for _, n in only_b)} only in B "
             f"(columns: {', '.join(names)})"]
    for r, n in only_a[:show]:
        lines.append(f"  A only{f' (x{n})' if n > 1 else ''}: {shown(r)}")
    for r, n in only_b[:show]:
        lines.append(f"  B only{f' (x{n})' if n > 1 else ''}: {shown(r)}")
    return lines


def compare(a, b, show):
    differences = []
    for name in sorted(set(a.names) ^ set(b.names)):
        differences.append(f"table {name}: only in {'A' if name in a.names else 'B'}")
    for name in sorted(set(a.names) & set(b.names)):
        if a.columns[name] != b.columns[name]:
            differences.append(
                f"table {name}: columns differ: A {a.columns[name]}; B {b.columns[name]}")
            continue
        # Most tables are the same: their digests say so; only a table that differs is
        # compared row by row, to name its rows.
        if a.digest(name) == b.digest(name):
            continue
        differences += rows_that_differ(a.path, b.path, name,
                                        [c for c, _ in a.columns[name]], show)
    return differences


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("first")
    parser.add_argument("others", nargs="+")
    parser.add_argument("--show", type=int, default=5,
                        help="rows shown of each side per table that differs (default 5)")
    args = parser.parse_args()
    status = 0
    try:
        first = Tables(args.first)
        for path in args.others:
            differences = compare(first, Tables(path), args.show)
            if differences:
                print(f"A {args.first} and B {path} differ:")
                for line in differences:
                    print(line)
                status = 1
    except (sqlite3.Error, OSError) as error:
        print(f"same_tables: {error}", file=sys.stderr)
        return 2
    return status


if __name__ == "__main__":
    sys.exit(main())
