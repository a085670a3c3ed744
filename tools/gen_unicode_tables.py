#!/usr/bin/env python3
"""Writes src/text/unicode_tables.cpp from the Unicode character data files.

The tables are what the pattern engine needs and nothing more: the word characters (Alphabetic, or
general category Mn, Mc, Me, Nd or Pc), the decimal digits (Nd) and White_Space as sorted ranges; simple
case folding (status C and S) as a sorted map; and the case-equivalence classes that folding induces,
each code point of a class of two or more pointing at its class.

Run from the top of the source tree:
    python3 tools/gen_unicode_tables.py --output src/text/unicode_tables.cpp
    python3 tools/gen_unicode_tables.py --check
--check compares the committed file (by default the one above, found from this script's place in the
tree) with what would be written and exits 1 when they differ. The data files come from Debian's
unicode-data package (/usr/share/unicode); --data-dir points elsewhere.
"""

import argparse
import os
import re
import sys

OUTPUT = "src/text/unicode_tables.cpp"
REGENERATE = "python3 tools/gen_unicode_tables.py --output " + OUTPUT
# The engine's CaseClass holds its members inline; the largest class must fit.
MAX_CLASS_SIZE = 4


def fail(message):
    sys.exit("gen_unicode_tables.py: " + message)


def data_lines(path):
    """The data fields of a UCD file: comments stripped, blank lines skipped."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def code_points(field):
    first, _, last = field.partition("..")
    return range(int(first, 16), int(last or first, 16) + 1)


def unicode_version(data_dir):
    """The version named in the first line of DerivedCoreProperties.txt, e.g. 15.0.0."""
    versions = set()
    for name in ("DerivedCoreProperties.txt", "PropList.txt", "CaseFolding.txt"):
        with open(os.path.join(data_dir, name), encoding="utf-8") as f:
            match = re.match(r"#\s*\w+-(\d+\.\d+\.\d+)\.txt", f.readline())
        if not match:
            fail(name + " does not name its Unicode version on its first line")
        versions.add(match.group(1))
    if len(versions) != 1:
        fail("the data files are of different Unicode versions: " + ", ".join(sorted(versions)))
    return versions.pop()


def general_categories(data_dir):
    """Code point -> general category, with the First/Last ranges of UnicodeData.txt expanded."""
    categories = {}
    range_start = None
    for fields in data_lines(os.path.join(data_dir, "UnicodeData.txt")):
        cp, name, category = int(fields[0], 16), fields[1], fields[2]
        if name.endswith(", First>"):
            range_start = cp
            continue
        if name.endswith(", Last>"):
            for each in range(range_start, cp + 1):
                categories[each] = category
            range_start = None
            continue
        categories[cp] = category
    return categories


def property_set(path, wanted):
    result = set()
    for fields in data_lines(path):
        if fields[1] == wanted:
            result.update(code_points(fields[0]))
    return result


def simple_folding(data_dir):
    folding = {}
    for fields in data_lines(os.path.join(data_dir, "CaseFolding.txt")):
        if fields[1] in ("C", "S"):
            source, target = int(fields[0], 16), fields[2].split()
            if len(target) != 1:
                fail("simple folding of U+%04X is not one code point" % source)
            folding[source] = int(target[0], 16)
    return folding


def ranges(points):
    result = []
    for cp in sorted(points):
        if result and result[-1][1] + 1 == cp:
            result[-1][1] = cp
        else:
            result.append([cp, cp])
    return result


def equivalence_classes(folding):
    by_target = {}
    for source, target in folding.items():
        by_target.setdefault(target, {target}).add(source)
    return sorted((sorted(members) for members in by_target.values()), key=lambda c: c[0])


def check_properties(word, digits, space, folding, classes, class_of):
    """What unicode.cpp and its callers rely on; a new data version that breaks any of it stops here."""
    ascii_word = {c for c in range(128) if chr(c).isalnum() or c == ord("_")}
    if {c for c in word if c < 128} != ascii_word:
        fail("ASCII word characters are not exactly A-Z, a-z, 0-9 and _")
    if {c for c in digits if c < 128} != set(range(ord("0"), ord("9") + 1)):
        fail("ASCII decimal digits are not exactly 0-9")
    if {c for c in space if c < 128} != {9, 10, 11, 12, 13, 32}:
        fail("ASCII white space is not exactly TAB, LF, VT, FF, CR and SPACE")
    for c in range(128):
        expected = c + 32 if ord("A") <= c <= ord("Z") else c
        if folding.get(c, c) != expected:
            fail("ASCII folding is not A-Z to a-z")
    if any(source < 128 <= target for source, target in folding.items()):
        fail("an ASCII code point folds outside ASCII")
    for source, target in folding.items():
        if folding.get(target, target) != target:
            fail("folding of U+%04X is not idempotent" % source)
    largest = max(len(c) for c in classes)
    if largest > MAX_CLASS_SIZE:
        fail("a case-equivalence class has %d members; CaseClass holds %d" % (largest, MAX_CLASS_SIZE))
    expected_classes = {
        "k": [0x4B, 0x6B, 0x212A],
        "s": [0x53, 0x73, 0x17F],
        "sigma": [0x3A3, 0x3C2, 0x3C3],
    }
    for label, members in expected_classes.items():
        if class_of.get(members[0]) != members:
            fail("the %s class is not %s" % (label, members))
    if class_of.get(0xDF) != [0xDF, 0x1E9E]:
        fail("sharp s does not form the class {U+00DF, U+1E9E}")
    if sum(len(c) for c in classes) > 0xFFFF:
        fail("the class members no longer fit the 16-bit offsets of CaseClassEntry")
    if any(len(c) == 1 for c in classes):
        fail("a class of one member was produced")
    return largest


def generate(data_dir):
    version = unicode_version(data_dir)
    categories = general_categories(data_dir)
    alphabetic = property_set(os.path.join(data_dir, "DerivedCoreProperties.txt"), "Alphabetic")
    space = property_set(os.path.join(data_dir, "PropList.txt"), "White_Space")
    word = alphabetic | {cp for cp, cat in categories.items() if cat in ("Mn", "Mc", "Me", "Nd", "Pc")}
    digits = {cp for cp, cat in categories.items() if cat == "Nd"}
    folding = simple_folding(data_dir)
    classes = equivalence_classes(folding)
    class_of = {cp: members for members in classes for cp in members}
    largest = check_properties(word, digits, space, folding, classes, class_of)

    out = []
    emit = out.append

    def emit_rows(items, per_row):
        for i in range(0, len(items), per_row):
            emit("    " + " ".join(items[i:i + per_row]))
    emit("// Generated by tools/gen_unicode_tables.py from the Unicode %s character data" % version)
    emit("// (UnicodeData.txt, DerivedCoreProperties.txt, PropList.txt, CaseFolding.txt). Do not edit.")
    emit("// Regenerate from the top of the source tree with:")
    emit("//   " + REGENERATE)
    emit("// clang-format off")
    emit('#include "text/unicode_tables.h"')
    emit("")
    emit("namespace text::tables {")
    emit("")
    emit('const char kUnicodeVersion[] = "%s";' % version)

    def emit_ranges(name, what, points):
        rs = ranges(points)
        emit("")
        emit("// %s: %d ranges." % (what, len(rs)))
        emit("const CodePointRange %s[] = {" % name)
        emit_rows(["{0x%04X, 0x%04X}," % (first, last) for first, last in rs], 5)
        emit("};")
        emit("const std::size_t %sCount = %d;" % (name, len(rs)))

    emit_ranges("kWordCharacterRanges", "Alphabetic, or general category Mn, Mc, Me, Nd or Pc", word)
    emit_ranges("kDecimalDigitRanges", "General category Nd", digits)
    emit_ranges("kWhiteSpaceRanges", "White_Space", space)

    emit("")
    emit("// Simple case folding (status C and S): %d entries, by source." % len(folding))
    emit("const FoldEntry kFoldMap[] = {")
    emit_rows(["{0x%04X, 0x%04X}," % (source, folding[source]) for source in sorted(folding)], 5)
    emit("};")
    emit("const std::size_t kFoldMapCount = %d;" % len(folding))

    emit("")
    emit("// Case-equivalence classes of two or more members, %d of them, each ascending; the largest has %d."
         % (len(classes), largest))
    emit("const char32_t kCaseClassMembers[] = {")
    offset_of = {}
    offset = 0
    for members in classes:
        offset_of[members[0]] = offset
        offset += len(members)
    emit_rows([" ".join("0x%04X," % m for m in members) for members in classes], 3)
    emit("};")
    emit("")
    emit("// Every code point of such a class, ascending, with where its class stands in kCaseClassMembers.")
    emit("const CaseClassEntry kCaseClassIndex[] = {")
    emit_rows(["{0x%04X, %d, %d}," % (cp, offset_of[class_of[cp][0]], len(class_of[cp]))
               for cp in sorted(class_of)], 5)
    emit("};")
    emit("const std::size_t kCaseClassIndexCount = %d;" % len(class_of))
    emit("")
    emit("}  // namespace text::tables")
    emit("// clang-format on")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--data-dir", default="/usr/share/unicode", help="the Unicode data files")
    mode = parser.add_mutually_exclusive_group(required=True)
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", OUTPUT)
    mode.add_argument("--output", metavar="FILE", nargs="?", const=default, help="write the tables to FILE")
    mode.add_argument("--check", metavar="FILE", nargs="?", const=default,
                      help="exit 1 when FILE differs from what would be written")
    args = parser.parse_args()
    text = generate(args.data_dir)
    if args.output:
        with open(args.output, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        return 0
    try:
        with open(args.check, encoding="utf-8", newline="") as f:
            current = f.read()
    except FileNotFoundError:
        current = None
    if current != text:
        print("%s is stale; regenerate it with: %s" % (args.check, REGENERATE), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
