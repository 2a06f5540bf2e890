#!/usr/bin/env python3
"""Writes the floor of an update run: one SQL script that does the run's database work as
directly as SQLite allows, for the sqlite3 shell to run on the product database.

    bench/floor.py --data PRODUCT.db --list LIST.db [--brand DAIHATSU] [--out floor.sql]
    sqlite3 -bail PRODUCT.db < floor.sql

The script is what the run comes down to once nothing is passed through the program: the price
list attached to the product database; per chunk, the list rows staged as calls (a row's own
number, its replacement and its alternate), matched to the part rows by the version's lookup
key, the last call that writes each column of a part taken, the part table and the shared tables
updated in one statement each, the calls that found nothing staged; the staged parts added with
INSERT ... SELECT in the version's record layout, their identifiers taken from the released pool
first and then the counter, their groups and factory links written; then the check that fills
PriceListAll, the second pass over it and the report of what still differs. All of it in one
transaction, with the pragmas the program sets on its connections.

What the generator reads beforehand is what the run reads before its merge (the version, the
brand's identifier, the chunk numbers), and the columns of the part table, to check the layout.
The script ends in the same tables as the run (bench/same_tables.py says so). The run adds the
staged parts of a chunk one after another; the script renders that order with set statements: a
staged part that an earlier one of its number took away is left out, a slot finds the part an
earlier slot added (the slots sharing a lookup value are walked in order), a row without
alternate stays unless a later rewrite of its part's group takes it away. What it does not
render is a part in two of the groups one chunk rewrites (the second rewrite reads what the
first wrote): the script checks that there is none and stops with a CHECK constraint failure,
naming its line, where there is. It checks as well what the run refuses in a list row (a null,
an empty part number, an amount that is no number, negative or finer than a ten-thousandth, a
Thai name too long for its search key), except an invisible character in a part number or kind
code, which SQL cannot tell from the others.

The report lines go to standard output as `report|N|New|part|name|model|old|new`."""
import argparse
import os
import sqlite3
import sys

# The record layouts of new part rows, as the program writes them: the value words in order,
# and whether parts are looked up by find number, the find number is the compact one, the names
# carry find texts (not the Thai key), the prices are Price1/Sale1, the alternate price carries
# the sale price.
LAYOUTS = {
    "V31": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'import*', '', Price, 0, Sale, 0, True, False, '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            False, False, False, False, False),
    "V33": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'Import', '', Price, 0, Sale, 0, True, False, False, '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            False, False, False, False, False),
    "V34": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'Import', '', Price, 0, Sale, 0, 0, 0, 0, ownflag, differs, '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            False, False, False, False, False),
    "V42": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'Import', '', Price, 0, Sale, 0, 0, 0, True, False, '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            False, False, False, False, False),
    "V43": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'Import', '', Price, 0, Sale, 0, 0, 0, 0, True, False, '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            False, False, False, False, False),
    "V45": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', '', 'Import', '', Price, 0, Sale, 0, True, False, '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            False, False, False, False, False),
    "V46": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'Import', '', Price, 0, Sale, 0, True, False, '', '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0, stamp",
            False, False, False, False, False),
    "P43": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'Import', '', Price, 0, 0, 0, Sale, 0, 0, 0, True, False, '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            False, False, False, False, False),
    "P44": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'import*', '', Price, 0, Sale, 0, 0, 0, 0, True, False, '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            False, False, False, False, False),
    "P45": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'number', 'EName', 'tkey', 'tname', '', 'Model', '', 'Import', Price, 0, 0, 0, Sale, 0, 0, 0, 0, 0, 0, '', '', '', '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            True, False, False, True, False),
    "P46": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'Import', '', Price, '', Sale, '', 0, 0, 0, True, False, '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            False, False, False, False, False),
    "P48": ("0, id, 'kind', 'find', 'number', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'Import', '', Price, '', Sale, '', 0, 0, 0, True, False, '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            True, True, False, False, False),
    "P49": ("altflag, id, 'kind', 'find', 'number', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'Import', '', Price, '', Sale, '', '', 1, 0, 0, 0, 0",
            True, True, False, False, True),
    "P52": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'efind', 'EName', 'tfind', 'tname', '', 'Model', '', 'Import', Price, 0, Sale, 0, 0, '', 0, 0, 0, 0, '', 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0",
            False, False, True, False, False),
    "P61": ("0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', 'EName', 'tkey', 'tname', '', 'Model', '', 'Import', '', Price, '', Sale, '', 0, 0, 0, 1, 0, '', 0, 0, 0, 0, 0, B, 0, 0, 'full', 0, 0, 0, 0, 0, 0, 0",
            False, False, False, False, False),
    "P64": ("0, 0, id, 'kind', 'find', 'number', 'rkind', 'rnumber', '', '', 'efind', 'EName', 'tfind', 'tname', '', 'Model', '', 'Import', Price, 0, Sale, 0, 0, '', 0, 0, 0, 0, 0, '', '', 0, 0, 0, '', ''",
            True, False, True, False, False),
}

VERSIONS = {
    "V.31": "V31", "V.32": "V31", "V.33": "V33", "V.34": "V34", "V.41": "V31", "V.42": "V42",
    "V.43": "V43", "V.45": "V45", "V.46 (Bar)": "V46", "V.51": "V31", "V.61": "V31",
    "P.42": "V31", "P.43": "P43", "P.44 (Bar)": "P44", "P.45 (Bar)": "P45",
    "P.46 (Bar)": "P46", "P.47001 (Bar)": "P46", "P.48 (Bar)": "P48", "P.49 (Bar)": "P49",
    "P.52": "P52", "P.61 (Bar)": "P61", "P.62 (Bar)": "P46", "P.64 (Bar)": "P64",
    "P.65 (Bar)": "P64", "D.47 (Bar)": "P46",
}

# The longest Thai name the program makes a search key of.
THAI_FIND_MAX_LENGTH = 32767
LEADING_VOWELS = "('\u0e40', '\u0e41', '\u0e42', '\u0e43', '\u0e44')"


def literal(text):
    return "'" + text.replace("'", "''") + "'"


def compact(x):
    """The find number of a part number: without blanks, slashes and dashes."""
    return f"replace(replace(replace({x}, ' ', ''), '/', ''), '-', '')"


def brand_find(brand, by_find, x):
    """The find number a new part row carries, by the brand's rule (where the version looks
    parts up by find number, the compact one for every brand)."""
    if by_find or brand == "BENZ":
        return compact(x)
    if brand == "ISUZU":
        # After the first dash when the second character is one, then the first 9 characters.
        return (f"CASE WHEN length({x}) > 0 AND substr({x}, min(length({x}), 2), 1) = '-' "
                f"THEN substr(substr({x}, instr({x}, '-') + 1), 1, 9) ELSE substr({x}, 1, 9) END")
    if brand in ("NISSAN", "UD"):
        return (f"CASE WHEN length({x}) > 0 AND substr({x}, min(length({x}), 6), 1) = '-' "
                f"THEN substr({x}, 1, 9) ELSE {x} END")
    return "''"


def trimmed(x):
    return f"trim({x}, ' ')"


class Floor:
    def __init__(self, version, brand, brand_id, chunks, list_path, part_columns):
        self.version = version
        self.brand = brand
        self.b = brand_id
        self.chunks = chunks
        self.list_path = list_path
        name = VERSIONS[version]
        words, self.by_find, self.compact_find, self.find_texts, self.price_one, \
            self.alt_sale = LAYOUTS[name]
        self.layout = name
        self.words = [w.strip() for w in words.split(",")]
        if len(part_columns) != len(self.words):
            raise SystemExit(f"floor: Pta{brand_id} has {len(part_columns)} columns, the layout "
                             f"{name} of version \"{version}\" writes {len(self.words)}")
        self.pta, self.alt = f"Pta{brand_id}", f"Alt{brand_id}"
        self.altg, self.facd = f"AltG{brand_id}", f"FacD{brand_id}"
        self.series = literal(f"Pta{brand_id}")
        self.key_column = "FPartNO" if self.by_find else "PartNO"
        self.price, self.sale = ("Price1", "Sale1") if self.price_one else ("Price", "Sale")
        self.out = []

    def emit(self, text=""):
        self.out.append(text)

    def key(self, x):
        """The value a part is looked up by: its find number, or its number."""
        return compact(x) if self.by_find else x

    def check(self, what, condition):
        """Stops the script (a CHECK constraint failure naming this line) where the condition
        does not hold."""
        self.emit(f"-- check: {what}")
        self.emit(f"INSERT INTO temp.fl_holds SELECT {condition};")

    # --- the work tables

    def work_tables(self):
        self.emit("""
-- The calls of a pass: a list row's own number (ord counts the rows in list order), its
-- replacement and its alternate (pos: 3 * the row's ord + 1 or + 2; null for the own number,
-- whose place is 3 * ord); val is what the part is looked up by. The constraints are the run's
-- refusals of a list row.
CREATE TEMP TABLE fl_calls (ord INTEGER PRIMARY KEY, pos INTEGER, kind TEXT NOT NULL, num TEXT NOT NULL
    CHECK (num <> ''), val TEXT NOT NULL, latno TEXT NOT NULL, lkind TEXT NOT NULL,
    altno TEXT NOT NULL, akind TEXT NOT NULL, ename TEXT NOT NULL, tname TEXT NOT NULL,
    model TEXT NOT NULL, imp TEXT NOT NULL,
    price NUMERIC NOT NULL CHECK (typeof(price) IN ('integer', 'real') AND price >= 0
        AND price * 10000 = round(price * 10000)),
    sale NUMERIC NOT NULL CHECK (typeof(sale) IN ('integer', 'real') AND sale >= 0
        AND sale * 10000 = round(sale * 10000)));
-- Every part row a call finds.
CREATE TEMP TABLE fl_match (call INTEGER NOT NULL, pos INTEGER NOT NULL, PartID INTEGER NOT NULL,
    UpRec INTEGER NOT NULL CHECK (UpRec BETWEEN -32768 AND 32767));
CREATE INDEX temp.fl_match_call ON fl_match (call);
-- What each part found keeps: per group of columns the value of the last call that writes it
-- (null: none does, the column keeps its value), the prices from the last call that found it.
CREATE TEMP TABLE fl_final (PartID INTEGER PRIMARY KEY, latno TEXT, ename TEXT, efind TEXT,
    tname TEXT, tfind TEXT, tkey TEXT, model TEXT, imp TEXT, price NUMERIC, sale NUMERIC);
-- The staged parts in the order they are taken, and those that are added (not taken away by
-- an earlier one of the same number).
CREATE TEMP TABLE fl_staged (seq INTEGER PRIMARY KEY, kind TEXT NOT NULL, partno TEXT NOT NULL,
    lkind TEXT NOT NULL, latno TEXT NOT NULL, akind TEXT NOT NULL, altno TEXT NOT NULL,
    ename TEXT NOT NULL, tname TEXT NOT NULL, model TEXT NOT NULL, imp TEXT NOT NULL,
    price NUMERIC NOT NULL, sale NUMERIC NOT NULL);
CREATE INDEX temp.fl_staged_partno ON fl_staged (partno);
CREATE TEMP TABLE fl_kept (seq INTEGER PRIMARY KEY);
-- The slots of the kept staged parts (0 own, 1 replacement, 2 alternate): the key they look a
-- part up by, the part found (the smallest identifier), the identifier they end with.
CREATE TEMP TABLE fl_slots (seq INTEGER NOT NULL, slot INTEGER NOT NULL, kind TEXT NOT NULL,
    number TEXT NOT NULL, key_kind TEXT NOT NULL, key_val TEXT NOT NULL, found INTEGER,
    adds INTEGER, id INTEGER, PRIMARY KEY (seq, slot));
CREATE INDEX temp.fl_slots_key ON fl_slots (key_val);
-- The slots that share a lookup value with a slot that finds nothing, in order per value.
CREATE TEMP TABLE fl_line (key_val TEXT NOT NULL, rn INTEGER NOT NULL, seq INTEGER NOT NULL,
    slot INTEGER NOT NULL, key_kind TEXT NOT NULL, kind TEXT NOT NULL, found INTEGER,
    PRIMARY KEY (key_val, rn));
-- The new parts in the order they are added, and the released identifiers of the series.
CREATE TEMP TABLE fl_new (k INTEGER PRIMARY KEY, seq INTEGER NOT NULL, slot INTEGER NOT NULL,
    kind TEXT NOT NULL, key_val TEXT NOT NULL, id INTEGER);
CREATE INDEX temp.fl_new_id ON fl_new (id);
CREATE INDEX temp.fl_new_key ON fl_new (key_val);
CREATE TEMP TABLE fl_pool (k INTEGER PRIMARY KEY, id INTEGER NOT NULL);
-- The members of each group a staged part writes, and the factory links they share.
CREATE TEMP TABLE fl_members (seq INTEGER NOT NULL, m INTEGER NOT NULL, PRIMARY KEY (seq, m));
CREATE INDEX temp.fl_members_m ON fl_members (m);
CREATE TEMP TABLE fl_factories (seq INTEGER NOT NULL, f INTEGER NOT NULL, PRIMARY KEY (seq, f));
-- The second pass's list rows by their lookup value, for the report.
CREATE TEMP TABLE fl_touched (val TEXT PRIMARY KEY) WITHOUT ROWID;
-- Checks of what the script relies on: a row that is not 1 stops it.
CREATE TEMP TABLE fl_holds (ok INTEGER CHECK (ok = 1));""")
        if not self.find_texts:
            self.emit("""-- The Thai search keys of the names met so far.
CREATE TEMP TABLE fl_tkey (name TEXT PRIMARY KEY, tkey TEXT NOT NULL) WITHOUT ROWID;""")

    def thai_keys(self, names_sql):
        """Adds the Thai search keys of the names the query gives: each leading vowel that is not
        the last character trades places with the character after it, the scan going on behind
        the pair."""
        if self.find_texts:
            return
        self.emit(f"""INSERT OR IGNORE INTO temp.fl_tkey (name, tkey)
WITH RECURSIVE
  names(name) AS ({names_sql}),
  scan(name, i, n, done) AS (
    SELECT name, 1, length(name), '' FROM names
      WHERE name NOT IN (SELECT name FROM temp.fl_tkey)
        AND length(name) <= {THAI_FIND_MAX_LENGTH}
    UNION ALL
    SELECT name,
           CASE WHEN i < n AND substr(name, i, 1) IN {LEADING_VOWELS} THEN i + 2 ELSE i + 1 END,
           n,
           done || CASE WHEN i < n AND substr(name, i, 1) IN {LEADING_VOWELS}
                        THEN substr(name, i + 1, 1) || substr(name, i, 1)
                        ELSE substr(name, i, 1) END
      FROM scan WHERE i <= n)
SELECT name, done FROM scan WHERE i > n;""")
        self.check("every Thai name has its search key (none is too long for one)",
                   f"NOT EXISTS (SELECT 1 FROM ({names_sql}) WHERE name NOT IN "
                   "(SELECT name FROM temp.fl_tkey))")

    # --- one transfer pass: calls, matches, updates, staging

    def calls_from_chunk(self, n):
        t = f"list.PriceList_{n}"
        self.emit(f"""
-- ===== chunk {n}
DELETE FROM main.PriceList WHERE BrandID = {self.b};
-- The chunk's rows in PartNO order, texts trimmed, a sale price of 0 the price; then the calls
-- of their replacement and alternate numbers.
DELETE FROM temp.fl_calls;
INSERT INTO temp.fl_calls
SELECT NULL, NULL, {trimmed('Kind')}, {trimmed('PartNO')}, {self.key(trimmed('PartNO'))},
       {trimmed('lAtNO')}, {trimmed('lKind')}, {trimmed('AltNO')}, {trimmed('AKind')},
       {trimmed('EName')}, {trimmed('TName')}, {trimmed('Model')}, {trimmed('Import')}, Price,
       CASE WHEN Sale = 0 THEN Price ELSE Sale END
  FROM {t} ORDER BY PartNO, rowid;
INSERT INTO temp.fl_calls
SELECT NULL, 3 * ord + 1, lkind, latno, {self.key('latno')}, '', '', '', '',
       ename, tname, model, imp, price, sale FROM temp.fl_calls
 WHERE pos IS NULL AND latno <> '' AND latno <> num
UNION ALL
SELECT NULL, 3 * ord + 2, akind, altno, {self.key('altno')}, '', '', '', '',
       ename, tname, model, imp, price, sale FROM temp.fl_calls
 WHERE pos IS NULL AND altno <> '' AND altno <> num;""")

    def calls_from_second_pass(self):
        self.emit(f"""
-- ===== the second pass: the rows of PriceListAll in the table's order, own numbers only, the
-- sale price as listed
DELETE FROM main.PriceList WHERE BrandID = {self.b} AND EXISTS (SELECT 1 FROM list.PriceListAll);
DELETE FROM temp.fl_calls;
INSERT INTO temp.fl_calls
SELECT NULL, NULL, {trimmed('Kind')}, {trimmed('PartNO')},
       {self.key(trimmed('PartNO'))}, '', '', '', '', {trimmed('EName')}, {trimmed('TName')},
       {trimmed('Model')}, {trimmed('Import')}, Price, Sale
  FROM list.PriceListAll ORDER BY rowid;""")

    def merge_calls(self):
        b, pta = self.b, self.pta
        self.emit(f"""DELETE FROM temp.fl_match;
INSERT INTO temp.fl_match (call, pos, PartID, UpRec)
SELECT c.ord, coalesce(c.pos, 3 * c.ord), p.PartID, p.UpRec FROM temp.fl_calls c
  JOIN main.{pta} p ON p.{self.key_column} = c.val AND (c.kind = '' OR p.Kind = c.kind);""")
        if not self.find_texts:
            self.thai_keys("SELECT DISTINCT tname AS name FROM temp.fl_calls WHERE tname <> ''")
        # The last call that writes each group (protected rows take the prices only): the
        # calls in order, each putting in the values it writes over those of the calls before.
        tkey = "NULL" if self.find_texts else \
            "(SELECT tkey FROM temp.fl_tkey WHERE name = c.tname)"
        given = "CASE WHEN m.UpRec = 0 AND c.{0} <> '' THEN {1} END"
        groups = [("latno", "c.latno"), ("ename", "c.ename"),
                  ("efind", "trim(c.ename || '  ' || c.model, ' ')", "ename"),
                  ("tname", "c.tname"), ("tfind", "trim(c.tname || '  ' || c.model, ' ')", "tname"),
                  ("tkey", tkey, "tname"), ("model", "c.model"), ("imp", "c.imp")]
        values = ", ".join(given.format(g[2] if len(g) > 2 else g[0], g[1]) for g in groups)
        later = ", ".join(f"{g[0]} = coalesce(excluded.{g[0]}, {g[0]})" for g in groups)
        self.emit(f"""DELETE FROM temp.fl_final;
INSERT INTO temp.fl_final (PartID, latno, ename, efind, tname, tfind, tkey, model, imp, price, sale)
SELECT m.PartID, {values}, c.price, c.sale
  FROM temp.fl_match m JOIN temp.fl_calls c ON c.ord = m.call
 WHERE 1 ORDER BY m.pos
ON CONFLICT (PartID) DO UPDATE SET {later}, price = excluded.price, sale = excluded.sale;""")
        part_sets = [("lAtNO", "latno")]
        if self.find_texts:
            part_sets += [("EFind", "efind"), ("EName", "ename"), ("TFind", "tfind"),
                          ("TName", "tname")]
        else:
            part_sets += [("EName", "ename"), ("IndTName", "tkey"), ("TName", "tname")]
        part_sets += [("Model", "model"), ("Import", "imp")]
        prices = [(self.price, "price"), (self.sale, "sale")]
        self.update(pta, "PartID", part_sets, prices, brand=False)
        self.update("MovementStock", "PartID",
                    [("EName", "ename"), ("TName", "tname"), ("Model", "model")], [], brand=True)
        self.update("SPG", "PartID", [("EName", "ename"), ("TName", "tname"), ("Model", "model")],
                    [("Price", "price")], brand=True)
        self.update("Price", "PartID", [("TName", "tname"), ("Model", "model")], [], brand=True)
        self.update("Sale", "PartID", [("TName", "tname"), ("Model", "model")], [], brand=True)
        alt_prices = [("APrice", "price")] + ([("ASale", "sale")] if self.alt_sale else [])
        self.update(self.alt, "AltID", [], alt_prices, brand=False)
        self.emit(f"""-- The calls that found nothing, staged in the order they were made.
INSERT INTO main.PriceList
SELECT {b}, c.num, c.kind, c.latno, c.lkind, c.altno, c.akind, c.ename, c.tname, c.model, c.imp,
       c.price, c.sale
  FROM temp.fl_calls c WHERE NOT EXISTS (SELECT 1 FROM temp.fl_match m WHERE m.call = c.ord)
 ORDER BY coalesce(c.pos, 3 * c.ord);""")

    def update(self, table, key, texts, prices, brand):
        """Sets each column from the part's winner where one writes it; rows that hold the values
        already are left alone."""
        sets, differs = [], []
        for column, value in texts:
            sets.append(f"{column} = coalesce(f.{value}, {table}.{column})")
            differs.append(f"(f.{value} IS NOT NULL AND f.{value} IS NOT {table}.{column})")
        for column, value in prices:
            sets.append(f"{column} = f.{value}")
            differs.append(f"f.{value} IS NOT {table}.{column}")
        # Only the parts something is written to: the parts a group's winner names. They are
        # also named in an IN list, so that the rows are found by the table's index from the
        # parts, not the whole table read for them.
        wanted = " OR ".join([f"{value} IS NOT NULL" for _, value in texts]) if not prices \
            else None
        parts = f"SELECT PartID FROM temp.fl_final{f' WHERE {wanted}' if wanted else ''}"
        where = f"{table}.{key} = f.PartID"
        if brand:
            where += f" AND {table}.BrandID = {self.b}"
        self.emit(f"""UPDATE main.{table} SET {', '.join(sets)}
  FROM temp.fl_final f
 WHERE {where} AND {table}.{key} IN ({parts})
   AND ({' OR '.join(differs)});""")

    # --- adding the staged parts

    def add_new_parts(self):
        b, pta = self.b, self.pta
        self.emit(f"""-- Adding the staged parts: in PartNO order (ties in the order they were staged); a part takes
-- away the staged rows of its number that follow it (of its kind code, or all where it has none).
DELETE FROM temp.fl_staged;
INSERT INTO temp.fl_staged
SELECT row_number() OVER (ORDER BY PartNO, rowid), {trimmed('Kind')}, {trimmed('PartNO')},
       {trimmed('lKind')}, {trimmed('lAtNO')}, {trimmed('AKind')}, {trimmed('AltNO')},
       {trimmed('EName')}, {trimmed('TName')}, {trimmed('Model')}, {trimmed('Import')}, Price, Sale
  FROM main.PriceList WHERE BrandID = {b};
DELETE FROM temp.fl_kept;
INSERT INTO temp.fl_kept
SELECT s.seq FROM temp.fl_staged s
 WHERE NOT EXISTS (SELECT 1 FROM temp.fl_staged e
                    WHERE e.partno = s.partno AND e.seq < s.seq AND (e.kind = '' OR e.kind = s.kind));
-- Each slot's part as the database holds it: the smallest identifier its key finds.
DELETE FROM temp.fl_slots;
INSERT INTO temp.fl_slots (seq, slot, kind, number, key_kind, key_val)
SELECT s.seq, 0, s.kind, s.partno, s.kind, {self.key('s.partno')}
  FROM temp.fl_kept k JOIN temp.fl_staged s ON s.seq = k.seq
UNION ALL
SELECT s.seq, 1, s.lkind, s.latno, {"''" if self.by_find else 's.lkind'}, {self.key('s.latno')}
  FROM temp.fl_kept k JOIN temp.fl_staged s ON s.seq = k.seq
 WHERE s.latno <> '' AND s.latno <> s.partno
UNION ALL
SELECT s.seq, 2, s.akind, s.altno, {"''" if self.by_find else 's.akind'}, {self.key('s.altno')}
  FROM temp.fl_kept k JOIN temp.fl_staged s ON s.seq = k.seq
 WHERE s.altno <> '' AND s.altno <> s.partno;
UPDATE temp.fl_slots SET found =
  (SELECT min(p.PartID) FROM main.{pta} p
    WHERE p.{self.key_column} = fl_slots.key_val AND (fl_slots.key_kind = '' OR p.Kind = fl_slots.key_kind));
-- A slot that finds nothing adds its part, unless a slot before it added one its key finds: of
-- the slots sharing a lookup value with a new one, in order, those that add a part (the kind
-- codes of the parts added so far decide).
DELETE FROM temp.fl_line;
INSERT INTO temp.fl_line
SELECT key_val, row_number() OVER (PARTITION BY key_val ORDER BY seq, slot), seq, slot, key_kind,
       kind, found
  FROM temp.fl_slots WHERE key_val IN (SELECT key_val FROM temp.fl_slots WHERE found IS NULL);
UPDATE temp.fl_slots SET adds = 1 WHERE (seq, slot) IN (
  WITH RECURSIVE walk(key_val, rn, seq, slot, adds, kinds) AS (
    SELECT key_val, rn, seq, slot, found IS NULL,
           char(31) || CASE WHEN found IS NULL THEN kind || char(31) ELSE '' END
      FROM temp.fl_line WHERE rn = 1
    UNION ALL
    SELECT g.key_val, g.rn, g.seq, g.slot,
           g.found IS NULL AND CASE WHEN g.key_kind = '' THEN w.kinds = char(31)
                                    ELSE instr(w.kinds, char(31) || g.key_kind || char(31)) = 0 END,
           w.kinds || CASE WHEN g.found IS NULL
                            AND CASE WHEN g.key_kind = '' THEN w.kinds = char(31)
                                     ELSE instr(w.kinds, char(31) || g.key_kind || char(31)) = 0 END
                           THEN g.kind || char(31) ELSE '' END
      FROM walk w JOIN temp.fl_line g ON g.key_val = w.key_val AND g.rn = w.rn + 1)
  SELECT seq, slot FROM walk WHERE adds);
-- The new parts in the order they are added; their identifiers: the released ones of the
-- series, smallest first, then the counter's next values.
DELETE FROM temp.fl_new;
INSERT INTO temp.fl_new (k, seq, slot, kind, key_val)
SELECT row_number() OVER (ORDER BY seq, slot), seq, slot, kind, key_val
  FROM temp.fl_slots WHERE adds = 1;
DELETE FROM temp.fl_pool;
INSERT INTO temp.fl_pool (k, id)
SELECT row_number() OVER (ORDER BY OldID), OldID
  FROM (SELECT DISTINCT OldID FROM main.OldID WHERE NameID = {self.series} AND OldID > 0)
 WHERE EXISTS (SELECT 1 FROM temp.fl_new);
UPDATE temp.fl_new SET id = coalesce(
  (SELECT id FROM temp.fl_pool WHERE fl_pool.k = fl_new.k),
  coalesce((SELECT LastID FROM main.LastID WHERE NameID = {self.series}), 0)
    + fl_new.k - (SELECT count(*) FROM temp.fl_pool));""")
        self.check("the counter has a next value for every new part",
                   "coalesce((SELECT max(id) FROM temp.fl_new), 0) <= 2147483647")
        self.emit(f"""-- Every slot's part: its own new one, or the first (smallest identifier) its key finds among
-- the parts there were and those the slots before it added.
UPDATE temp.fl_slots SET id = found;
UPDATE temp.fl_slots SET id = n.id FROM temp.fl_new n
 WHERE n.seq = fl_slots.seq AND n.slot = fl_slots.slot;
UPDATE temp.fl_slots SET id = (
  SELECT CASE WHEN fl_slots.found IS NULL THEN min(n.id)
              WHEN min(n.id) IS NULL THEN fl_slots.found ELSE min(fl_slots.found, min(n.id)) END
    FROM temp.fl_new n
   WHERE n.key_val = fl_slots.key_val
     AND (n.seq < fl_slots.seq OR (n.seq = fl_slots.seq AND n.slot < fl_slots.slot))
     AND (fl_slots.key_kind = '' OR n.kind = fl_slots.key_kind))
 WHERE adds IS NULL AND (seq, slot) IN (SELECT seq, slot FROM temp.fl_line);
DELETE FROM main.OldID WHERE NameID = {self.series}
   AND OldID IN (SELECT p.id FROM temp.fl_pool p JOIN temp.fl_new n ON n.k = p.k);
UPDATE main.LastID SET LastID = LastID + (SELECT count(*) FROM temp.fl_new)
                                       - (SELECT count(*) FROM temp.fl_pool)
 WHERE NameID = {self.series}
   AND (SELECT count(*) FROM temp.fl_new) > (SELECT count(*) FROM temp.fl_pool);
INSERT INTO main.LastID (NameID, LastID)
SELECT {self.series}, (SELECT count(*) FROM temp.fl_new) - (SELECT count(*) FROM temp.fl_pool)
 WHERE (SELECT count(*) FROM temp.fl_new) > (SELECT count(*) FROM temp.fl_pool)
   AND NOT EXISTS (SELECT 1 FROM main.LastID WHERE NameID = {self.series});""")
        if not self.find_texts:
            self.thai_keys("SELECT DISTINCT CASE WHEN s.tname = '' THEN s.ename ELSE s.tname END "
                           "AS name FROM temp.fl_new n JOIN temp.fl_staged s ON s.seq = n.seq")
        values = ", ".join(self.word(w) for w in self.words)
        self.emit(f"""-- The part rows in the version's layout, and their alternate-price rows.
INSERT INTO main.{pta}
SELECT {values}
  FROM temp.fl_new n JOIN temp.fl_slots o ON o.seq = n.seq AND o.slot = n.slot
  JOIN temp.fl_staged s ON s.seq = n.seq
 ORDER BY n.k;""")
        alt_values = "n.id, 1, o.kind, o.number, s.price, s.sale" if self.alt_sale \
            else "n.id, o.kind, o.number, s.price"
        self.emit(f"""INSERT INTO main.{self.alt}
SELECT {alt_values}
  FROM temp.fl_new n JOIN temp.fl_slots o ON o.seq = n.seq AND o.slot = n.slot
  JOIN temp.fl_staged s ON s.seq = n.seq
 ORDER BY n.k;""")
        self.groups()
        self.emit(f"""-- No group row for part 0, exactly one alternate-price row 0; the staged parts are used up.
DELETE FROM main.{self.altg} WHERE PartID = 0;
DELETE FROM main.{self.alt} WHERE AltID = 0;
INSERT INTO main.{self.alt} VALUES ({"0, 0, '', '', 0, 0" if self.alt_sale else "0, '', '', 0"});
DELETE FROM main.PriceList WHERE BrandID = {b};""")

    def groups(self):
        altg, facd, pta = self.altg, self.facd, self.pta
        with_slot = "EXISTS (SELECT 1 FROM temp.fl_slots x WHERE x.seq = o.seq AND x.slot > 0)"
        self.emit(f"""-- A staged part with a replacement or an alternate rewrites the group of its part: the part, its
-- replacement and alternate and the alternates it has (parts added so far), each with a row for
-- every other member and the part's factory links. One without adds a row without alternate.
DELETE FROM temp.fl_members;
INSERT OR IGNORE INTO temp.fl_members (seq, m)
SELECT o.seq, o.id FROM temp.fl_slots o WHERE o.id > 0 AND {with_slot}
UNION ALL
SELECT o.seq, a.AltID FROM temp.fl_slots o
  JOIN main.{altg} a ON a.PartID = o.id
  JOIN main.{pta} p ON p.PartID = a.AltID
 WHERE o.slot = 0 AND a.AltID > 0 AND {with_slot}
   AND NOT EXISTS (SELECT 1 FROM temp.fl_new n WHERE n.id = a.AltID AND n.seq > o.seq);""")
        self.check("no part is in two of the groups the chunk's staged parts rewrite (the later "
                   "rewrite would read what the earlier wrote)",
                   "NOT EXISTS (SELECT 1 FROM temp.fl_members a JOIN temp.fl_members o "
                   "ON o.m = a.m AND o.seq <> a.seq)")
        self.emit(f"""DELETE FROM temp.fl_factories;
INSERT OR IGNORE INTO temp.fl_factories (seq, f)
SELECT o.seq, x.FacID FROM temp.fl_slots o
  JOIN main.{facd} d ON d.PartID = o.id JOIN main.Fac x ON d.FacID = x.FacID
 WHERE o.slot = 0 AND x.FacID > 0 AND {with_slot};
DELETE FROM main.{altg} WHERE PartID IN (SELECT m FROM temp.fl_members);
DELETE FROM main.{facd} WHERE PartID IN (SELECT m FROM temp.fl_members);
INSERT INTO main.{altg}
SELECT 0, a.m, o.m FROM temp.fl_members a JOIN temp.fl_members o ON o.seq = a.seq AND o.m <> a.m
UNION ALL
SELECT 0, a.m, 0 FROM temp.fl_members a
 WHERE NOT EXISTS (SELECT 1 FROM temp.fl_members o WHERE o.seq = a.seq AND o.m <> a.m)
UNION ALL
-- A row without alternate stays unless a later rewrite of the part's group takes it away.
SELECT 0, o.id, 0 FROM temp.fl_slots o
 WHERE o.slot = 0 AND NOT {with_slot}
   AND NOT EXISTS (SELECT 1 FROM temp.fl_members a WHERE a.m = o.id AND a.seq > o.seq);
INSERT INTO main.{facd}
SELECT 0, a.m, f.f FROM temp.fl_members a JOIN temp.fl_factories f ON f.seq = a.seq;""")

    def word(self, w):
        """One value of a new part row, from its slot (o), its staged row (s) and identifier (n)."""
        display = "CASE WHEN s.tname = '' THEN s.ename ELSE s.tname END"
        simple = {
            "0": "0", "1": "1", "True": "1", "False": "0", "''": "''", "id": "n.id",
            "'kind'": "o.kind", "'number'": "o.number",
            "'find'": compact("o.number") if self.compact_find
            else brand_find(self.brand, self.by_find, "o.number"),
            "'rkind'": "CASE WHEN o.slot = 0 THEN s.lkind ELSE '' END",
            "'rnumber'": "CASE WHEN o.slot = 0 THEN s.latno ELSE '' END",
            "'EName'": "s.ename",
            "'tkey'": f"(SELECT tkey FROM temp.fl_tkey WHERE name = {display})",
            "'tname'": display,
            "'efind'": "trim(s.ename || '  ' || s.model, ' ')",
            "'tfind'": f"trim({display} || '  ' || s.model, ' ')",
            "'Model'": "s.model", "'Import'": "s.imp",
            "'import*'": "CASE WHEN o.slot = 1 THEN '' ELSE s.imp END",
            "Price": "s.price", "Sale": "s.sale", "B": str(self.b),
            "'full'": "CASE WHEN o.kind = '' THEN o.number ELSE o.kind || '-' || o.number END",
            # Today in the Buddhist era, yyyymmdd.
            "stamp": "(CAST(strftime('%Y', 'now', 'localtime') AS INTEGER) + 543) * 10000 "
                     "+ CAST(strftime('%m%d', 'now', 'localtime') AS INTEGER)",
            "ownflag": "CASE WHEN o.slot = 0 THEN 1 ELSE 0 END",
            "differs": "CASE WHEN s.price <> s.sale THEN 1 ELSE 0 END",
            "altflag": "CASE WHEN o.slot = 2 THEN 1 ELSE 0 END",
        }
        return simple[w]

    # --- the check, the second pass and the report

    def stored_equal(self, kind, partno, price, sale):
        """1 when the part's first row (the smallest identifier its key finds) holds the prices,
        0 when it holds others, null when there is no such part."""
        return (f"(SELECT p.{self.price} = {price} AND p.{self.sale} = {sale} "
                f"FROM main.{self.pta} p WHERE p.{self.key_column} = {self.key(partno)} "
                f"AND ({kind} = '' OR p.Kind = {kind}) ORDER BY p.PartID LIMIT 1)")

    def price_check(self):
        self.emit("""
-- ===== the check: every list row whose part is missing or holds other prices goes to
-- PriceListAll, in list order
DELETE FROM list.PriceListAll;""")
        for n in self.chunks:
            self.emit(f"""INSERT INTO list.PriceListAll
SELECT kind, partno, partnew, fpartnew, lkind, latno, akind, altno, ename, tname, model, imp,
       price, sale
  FROM (SELECT {trimmed('Kind')} AS kind, {trimmed('PartNO')} AS partno,
               {trimmed('PartNew')} AS partnew, {trimmed('FPartNew')} AS fpartnew,
               {trimmed('lKind')} AS lkind, {trimmed('lAtNO')} AS latno, {trimmed('AKind')} AS akind,
               {trimmed('AltNO')} AS altno, {trimmed('EName')} AS ename, {trimmed('TName')} AS tname,
               {trimmed('Model')} AS model, {trimmed('Import')} AS imp, Price AS price, Sale AS sale,
               PartNO AS sortno, rowid AS r
          FROM list.PriceList_{n}) l
 WHERE {self.stored_equal('l.kind', 'l.partno', 'l.price', 'l.sale')} IS NOT 1
 ORDER BY sortno, r;""")

    def report(self):
        # A row can differ after the second pass only where its part was there written or added:
        # its lookup value is one of the second pass's rows. Every other row held its prices at
        # the check.
        self.emit(f"""
-- ===== the report: the list rows that still differ, in list order
DELETE FROM temp.fl_touched;
INSERT OR IGNORE INTO temp.fl_touched SELECT val FROM temp.fl_calls
 WHERE EXISTS (SELECT 1 FROM list.PriceListAll);""")
        selects = []
        for n in self.chunks:
            selects.append(f"""SELECT {n} AS chunk, PartNO AS sortno, rowid AS r,
       {trimmed('Kind')} AS kind, {trimmed('PartNO')} AS partno, {trimmed('TName')} AS tname,
       {trimmed('Model')} AS model, Price AS price, Sale AS sale
  FROM list.PriceList_{n} WHERE {self.key(trimmed('PartNO'))} IN (SELECT val FROM temp.fl_touched)""")
        rows = "\nUNION ALL\n".join(selects) if selects else \
            "SELECT 0 AS chunk, '' AS sortno, 0 AS r, '' AS kind, '' AS partno, '' AS tname, " \
            "'' AS model, 0 AS price, 0 AS sale WHERE 0"
        first = (f"(SELECT p.PartID FROM main.{self.pta} p WHERE p.{self.key_column} = "
                 f"{self.key('l.partno')} AND (l.kind = '' OR p.Kind = l.kind) "
                 "ORDER BY p.PartID LIMIT 1)")
        self.emit(f"""SELECT 'report', row_number() OVER (ORDER BY chunk, sortno, r),
       CASE WHEN found IS NULL THEN 'New' ELSE '' END,
       CASE WHEN kind = '' THEN partno
            WHEN found IS NULL THEN kind || ' - ' || partno ELSE kind || '-' || partno END,
       tname, model,
       CASE WHEN found IS NULL THEN '' WHEN stored_price <> price THEN stored_price
            ELSE stored_sale END,
       CASE WHEN found IS NOT NULL AND stored_price = price THEN sale ELSE price END
  FROM (SELECT d.*, p.{self.price} AS stored_price, p.{self.sale} AS stored_sale
          FROM (SELECT l.*, {first} AS found FROM ({rows}) l) d
          LEFT JOIN main.{self.pta} p ON p.PartID = d.found)
 WHERE found IS NULL OR stored_price <> price OR stored_sale <> sale
 ORDER BY chunk, sortno, r;""")

    # --- the whole script

    def script(self):
        self.emit(f"""-- The floor of an update run: version "{self.version}", brand {self.brand} ({self.b}),
-- chunks {', '.join(map(str, self.chunks)) or 'none'}. Written by bench/floor.py.
.bail on
.mode list
.headers off
-- The program's settings on both connections: write-ahead logging, a commit without a disk
-- flush, a 32 MB page cache, the command time-out as the wait for another program's lock.
PRAGMA busy_timeout = 20000;
PRAGMA synchronous = NORMAL;
PRAGMA cache_size = -32768;
PRAGMA main.journal_mode = WAL;
ATTACH DATABASE {literal(self.list_path)} AS list;
PRAGMA list.synchronous = NORMAL;
PRAGMA list.cache_size = -32768;
PRAGMA list.journal_mode = WAL;""")
        self.work_tables()
        self.emit("\nBEGIN;")
        for n in self.chunks:
            self.calls_from_chunk(n)
            self.merge_calls()
            self.add_new_parts()
        self.price_check()
        self.calls_from_second_pass()
        self.merge_calls()
        # With no row in PriceListAll there is no second pass: nothing is staged, and the
        # placeholders were repaired after the last chunk (or never, without chunks).
        self.emit("-- (a second pass only where PriceListAll holds rows)")
        mark = len(self.out)
        self.add_new_parts()
        self.out[mark:] = [self.guard_second_pass(text) for text in self.out[mark:]]
        self.report()
        self.emit("\nCOMMIT;")
        return "\n".join(self.out) + "\n"

    def guard_second_pass(self, text):
        # The placeholder repair of the second pass's adding runs only when there is one.
        return text.replace(
            f"DELETE FROM main.{self.altg} WHERE PartID = 0;",
            f"DELETE FROM main.{self.altg} WHERE PartID = 0 "
            "AND EXISTS (SELECT 1 FROM list.PriceListAll);").replace(
            f"DELETE FROM main.{self.alt} WHERE AltID = 0;",
            f"DELETE FROM main.{self.alt} WHERE AltID = 0 "
            "AND EXISTS (SELECT 1 FROM list.PriceListAll);").replace(
            f"INSERT INTO main.{self.alt} VALUES (",
            f"INSERT INTO main.{self.alt} SELECT ").replace(
            "'', 0, 0);", "'', 0, 0 WHERE EXISTS (SELECT 1 FROM list.PriceListAll);").replace(
            "'', '', 0);", "'', '', 0 WHERE EXISTS (SELECT 1 FROM list.PriceListAll);")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--data", required=True, help="the product database the script runs on")
    parser.add_argument("--list", required=True, help="the price list it attaches")
    parser.add_argument("--brand", default="DAIHATSU")
    parser.add_argument("--version", help="the schema version expected (default: the file's)")
    parser.add_argument("--out", help="where the script goes (default: standard output)")
    args = parser.parse_args()

    product = sqlite3.connect(f"file:{args.data}?mode=ro", uri=True)
    version = product.execute("SELECT Ver FROM System").fetchone()[0].strip(" ")
    if args.version is not None and args.version.strip(" ") != version:
        raise SystemExit(f"floor: {args.data} is version \"{version}\", not \"{args.version}\"")
    if version not in VERSIONS:
        raise SystemExit(f"floor: version \"{version}\" is not one of the program's")
    row = product.execute("SELECT BrandID FROM Brand WHERE BrandName = ?", (args.brand,)).fetchone()
    if row is None:
        raise SystemExit(f"floor: no brand {args.brand} in {args.data}")
    brand_id = int(row[0])
    if args.brand not in ("DAIHATSU", "ISUZU", "NISSAN", "UD", "BENZ", "UD_VOLVO"):
        raise SystemExit(f"floor: no find-number rule known for brand {args.brand}")
    part_columns = [r[1] for r in product.execute(f'PRAGMA table_info("Pta{brand_id}")')]
    product.close()
    price_list = sqlite3.connect(f"file:{args.list}?mode=ro", uri=True)
    chunks = [int(r[0]) for r in
              price_list.execute("SELECT Count FROM PriceList_Count ORDER BY Count")]
    price_list.close()

    floor = Floor(version, args.brand, brand_id, chunks, os.path.abspath(args.list), part_columns)
    text = floor.script()
    if args.out:
        with open(args.out, "w", encoding="utf-8") as file:
            file.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
