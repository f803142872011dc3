#!/usr/bin/env python3
"""Checks and edits the text tables in assets/text/, which are the translations.

One table a catalogue and language, named <catalogue>_<suffix>.txt. The facts
the tables are checked against are read from the sources, not repeated here:

    keys       src/localization/LocalizationGAMETITLEKeys.def  (game catalogue)
               src/talvorn/localization/LocTALVORNKeys.def     (publisher catalogue)
    languages  src/localization/LanguageList.h                 (table suffixes)

    python3 tools/text_tables.py [--catalogue NAME] [--tables DIR] COMMAND

--catalogue picks LocalizationGAMETITLE (the default) or LocTALVORN for add,
export and import; --tables DIR works on other tables than assets/text. The
commands (without one: check):

    check                     every table of both catalogues; lists each problem
                              and exits with 1 when there is one
    add KEY "English text"    puts a declared key into every table of the
                              catalogue, with the English text as placeholder
    export [FILE.tsv]         a key-by-language table of the catalogue's texts
    import FILE.tsv           writes the TSV's texts into the tables (an empty
                              cell takes the key out of that language's table)

add and import write nothing when the tables have problems before or would
have them after; French texts get their no-break spaces on the way in. To add
a key: declare it in the key list, then run add with its English text.

Table format: UTF-8 with a byte-order mark, CR LF after every line, comment
lines (starting with "/") first, then one KEY=text entry a line in key list
order, and the end marker as the last line. In a text a backslash stands for a
line break. Every table of a catalogue carries the keys its English table
carries, each once, with a text; a key declared "required" is in every table.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CATALOGUES = {
    "LocalizationGAMETITLE": "src/localization/LocalizationGAMETITLEKeys.def",
    "LocTALVORN": "src/talvorn/localization/LocTALVORNKeys.def",
}
LANGUAGE_LIST = "src/localization/LanguageList.h"
END_MARKER = "// end of document DO NOT REMOVE THAT LINE"
BOM = b"\xef\xbb\xbf"
# Printf-style and brace placeholders: a translation keeps those of its English text.
PLACEHOLDER = re.compile(r"%(?:\d+\$)?[sdif]|\{[A-Za-z0-9_]*\}")
FRENCH_MARKS = "!?:;"


def fail(message):
    sys.exit(f"text_tables: {message}")


def read_keys(catalogue):
    """[(key, need)] of the catalogue's key list, in list order."""
    path = os.path.join(ROOT, CATALOGUES[catalogue])
    entry = re.compile(r"TEXT_KEY\((IDS_TR_\w+),\s*(required|optional)\)")
    keys = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("//"):
                continue
            m = entry.fullmatch(line)
            if not m:
                fail(f"{path}:{n}: not a TEXT_KEY(name, required|optional) line")
            keys.append((m.group(1), m.group(2)))
    names = [k for k, _ in keys]
    if not names or len(set(names)) != len(names):
        fail(f"{path}: empty key list or a key listed twice")
    return keys


def read_suffixes():
    """Table suffixes of the language list, in list order."""
    path = os.path.join(ROOT, LANGUAGE_LIST)
    row = re.compile(r'\{"([A-Z]+)",\s*"[^"]*",\s*"[^"]*",\s*"[^"]*"\},?')
    with open(path, encoding="utf-8") as f:
        suffixes = [m.group(1) for m in (row.fullmatch(l.strip()) for l in f) if m]
    if not suffixes or len(set(suffixes)) != len(suffixes):
        fail(f"{path}: no language rows or a suffix listed twice")
    return suffixes


class Table:
    """One table: its header comments, its entries and the problems found reading it."""

    def __init__(self, catalogue, suffix, data, declared):
        self.name = f"{catalogue}_{suffix}.txt"
        self.suffix = suffix
        self.data = data  # None: no such file
        self.header = []
        self.entries = {}  # key -> text, in file order
        self.lines = {}    # key -> line number
        self.problems = []
        self.readable = False  # decoded, so that its keys can be compared
        if data is None:
            self.problem(0, "missing table")
        else:
            self.parse(declared)

    def problem(self, line, message):
        where = f"{self.name}:{line}" if line else self.name
        self.problems.append(f"{where}: {message}")

    def parse(self, declared):
        data = self.data
        if not data.startswith(BOM):
            self.problem(1, "no UTF-8 byte-order mark")
        body = data[len(BOM):] if data.startswith(BOM) else data
        if BOM in body:
            self.problem(0, f"stray byte-order mark at byte {len(data) - len(body) + body.find(BOM)}")
        try:
            text = body.decode("utf-8")
        except UnicodeDecodeError as e:
            self.problem(0, f"invalid UTF-8 at byte {len(data) - len(body) + e.start}")
            return
        self.readable = True
        for i, c in enumerate(text):
            if c == "\n" and (i == 0 or text[i - 1] != "\r"):
                self.problem(text.count("\n", 0, i) + 1, "bare LF")
            if c == "\r" and text[i + 1:i + 2] != "\n":
                self.problem(text.count("\n", 0, i) + 1, "bare CR")
        lines = text.split("\r\n")
        if lines and lines[-1] == "":
            lines.pop()
        if not lines or lines[-1] != END_MARKER:
            self.problem(len(lines), "the last line is not the end marker")
        order = {k: i for i, k in enumerate(declared)}
        last = -1
        for n, line in enumerate(lines, 1):
            if line == END_MARKER:
                if n != len(lines):
                    self.problem(n, "end marker before the last line")
                continue
            if line.startswith("/") or line.startswith(" "):
                if self.entries:
                    self.problem(n, "comment between entries")
                else:
                    self.header.append(line)
                continue
            key, eq, value = line.partition("=")
            if not eq or not key:
                self.problem(n, f"not a KEY=text line: {line}")
                continue
            if len(line) + 1 <= 4:
                self.problem(n, "entry line too short for the reader")
            if key not in order:
                self.problem(n, f"{key} is not declared")
            elif key in self.entries:
                self.problem(n, f"{key} occurs twice")
                continue
            elif order[key] < last:
                self.problem(n, f"{key} is out of key list order")
            else:
                last = order[key]
            self.entries[key] = value
            self.lines[key] = n
            for message in text_problems(self.suffix, key, value):
                self.problem(n, message)

    def render(self, declared):
        """The table's bytes with its header and its entries in key list order."""
        lines = list(self.header)
        lines += [f"{k}={self.entries[k]}" for k in declared if k in self.entries]
        lines.append(END_MARKER)
        return BOM + "".join(l + "\r\n" for l in lines).encode("utf-8")


def text_problems(suffix, key, value):
    problems = []
    if not value:
        problems.append(f"{key} has an empty text")
    elif value != value.strip(" "):
        problems.append(f"{key} text has a space at an end")
    if any(ord(c) < 0x20 or c == "\x7f" or c == "\ufeff" for c in value):
        problems.append(f"{key} text has a control character or a byte-order mark")
    if suffix == "FR" and any(" " + m in value for m in FRENCH_MARKS):
        problems.append(f"{key} needs a no-break space before {FRENCH_MARKS}")
    return problems


def fix_text(suffix, text):
    """French takes a no-break space before its high punctuation, so that a
    wrapped line never starts with the mark."""
    if suffix == "FR":
        for mark in FRENCH_MARKS:
            text = text.replace(" " + mark, "\u00a0" + mark)
    return text


def table_path(tables_dir, table):
    return os.path.join(tables_dir, table.name)


def load(tables_dir, catalogue):
    """The catalogue's key list and its tables, one a language, in list order."""
    keys = read_keys(catalogue)
    names = [k for k, _ in keys]
    tables = []
    for suffix in read_suffixes():
        path = os.path.join(tables_dir, f"{catalogue}_{suffix}.txt")
        data = None
        if os.path.isfile(path):
            with open(path, "rb") as f:
                data = f.read()
        tables.append(Table(catalogue, suffix, data, names))
    return keys, tables


def check_catalogue(keys, tables):
    """Adds the rules across tables to each table's own problems; answers them all."""
    names = [k for k, _ in keys]
    needs = dict(keys)
    english = tables[0]
    if not english.readable:
        return [p for t in tables for p in t.problems]
    for key in names:
        if needs[key] == "required" and key not in english.entries:
            english.problem(0, f"missing required {key}")
    for table in tables:
        if not table.readable:
            continue
        if table is not english:
            for key in names:
                if key in english.entries and key not in table.entries:
                    need = "required " if needs[key] == "required" else ""
                    table.problem(0, f"missing {need}{key} (English: {english.entries[key]})")
                elif key in table.entries and key not in english.entries:
                    table.problem(table.lines[key], f"{key} is not in the English table")
        for key, text in table.entries.items():
            if key in english.entries:
                want = sorted(PLACEHOLDER.findall(english.entries[key]))
                if sorted(PLACEHOLDER.findall(text)) != want:
                    table.problem(table.lines[key], f"{key} placeholders differ from English {want}")
        if not table.problems and table.render(names) != table.data:
            table.problem(0, "not in the written form (see the format above)")
    return [p for t in tables for p in t.problems]


def command_check(args):
    problems = []
    count = 0
    expected = set()
    for catalogue in CATALOGUES:
        keys, tables = load(args.tables, catalogue)
        problems += check_catalogue(keys, tables)
        count += len(tables)
        expected |= {t.name for t in tables}
    for name in sorted(os.listdir(args.tables)):
        if name.endswith(".txt") and name not in expected:
            problems.append(f"{name}: not a table of a catalogue and language")
    for p in problems:
        print(p)
    print(f"{count} tables, {len(problems)} problem(s)")
    return 1 if problems else 0


def editable(args):
    """The catalogue's tables, refusing to edit a catalogue with problems."""
    keys, tables = load(args.tables, args.catalogue)
    problems = check_catalogue(keys, tables)
    if problems:
        print("\n".join(problems))
        fail("mend these problems first (run check); nothing written")
    return keys, tables


def write_tables(args, keys, tables):
    """Writes the edited tables when the catalogue, read back, has no problems."""
    names = [k for k, _ in keys]
    edited = [Table(args.catalogue, t.suffix, t.render(names), names) for t in tables]
    problems = check_catalogue(keys, edited)
    if problems:
        print("\n".join(problems))
        fail("the edit would leave these problems; nothing written")
    changed = 0
    for old, new in zip(tables, edited):
        if new.data != old.data:
            with open(table_path(args.tables, new), "wb") as f:
                f.write(new.data)
            changed += 1
    print(f"{changed} table(s) written")
    return 0


def command_add(args):
    keys, tables = editable(args)
    if args.key not in dict(keys):
        fail(f"declare {args.key} in {CATALOGUES[args.catalogue]} first")
    if any(args.key in t.entries for t in tables):
        fail(f"{args.key} is already in the tables")
    for table in tables:
        table.entries[args.key] = fix_text(table.suffix, args.text)
    return write_tables(args, keys, tables)


def command_export(args):
    keys, tables = load(args.tables, args.catalogue)
    rows = ["\t".join(["key"] + [t.suffix for t in tables])]
    for key, _ in keys:
        if any(key in t.entries for t in tables):
            rows.append("\t".join([key] + [t.entries.get(key, "") for t in tables]))
    text = "".join(r + "\n" for r in rows)
    if args.file:
        with open(args.file, "w", encoding="utf-8", newline="") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


def command_import(args):
    keys, tables = editable(args)
    by_suffix = {t.suffix: t for t in tables}
    with open(args.file, encoding="utf-8-sig", newline="") as f:
        rows = [l.rstrip("\r\n").split("\t") for l in f if l.strip("\r\n")]
    if not rows or rows[0][0] != "key":
        fail(f"{args.file}: the first row is key, then table suffixes")
    columns = rows[0][1:]
    unknown = [c for c in columns if c not in by_suffix]
    if unknown or len(set(columns)) != len(columns):
        fail(f"{args.file}: unknown or repeated languages {unknown}")
    for n, row in enumerate(rows[1:], 2):
        key = row[0]
        if key not in dict(keys):
            fail(f"{args.file}:{n}: {key} is not declared in {CATALOGUES[args.catalogue]}")
        if len(row) != len(rows[0]):
            fail(f"{args.file}:{n}: {len(row)} cells, the first row has {len(rows[0])}")
        for suffix, cell in zip(columns, row[1:]):
            table = by_suffix[suffix]
            if cell:
                table.entries[key] = fix_text(suffix, cell)
            else:
                table.entries.pop(key, None)
    return write_tables(args, keys, tables)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tables", default=os.path.join(ROOT, "assets", "text"))
    parser.add_argument("--catalogue", choices=list(CATALOGUES), default="LocalizationGAMETITLE")
    sub = parser.add_subparsers(dest="command")
    sub.add_parser("check")
    add = sub.add_parser("add")
    add.add_argument("key")
    add.add_argument("text")
    export = sub.add_parser("export")
    export.add_argument("file", nargs="?")
    imp = sub.add_parser("import")
    imp.add_argument("file")
    args = parser.parse_args()
    commands = {"add": command_add, "export": command_export, "import": command_import}
    return commands.get(args.command, command_check)(args)


if __name__ == "__main__":
    sys.exit(main())
