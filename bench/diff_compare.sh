#!/usr/bin/env bash
# Times `sqlxdeps diff` of a generated corpus against a changed copy of it, beside `sqlxdeps edges` of
# one tree in the same run (hyperfine, medians), and prints the ratio.
#
#   bench/diff_compare.sh CORPUS
#
# CORPUS is a directory written by bench/gen_corpus.py. The copy (HEAD) has 1 % of the scripts changed
# (a line naming another object appended), 0.5 % removed (file and list line) and 0.5 % added (a copy of
# a script under a new object name, listed after it), chosen with a fixed seed.
# Settings, from the environment:
#   SQLXDEPS  the executable (default: build/release/sqlxdeps of this checkout)
#   RUNS      timed runs per command (default 10); WARMUP untimed runs before them (default 2)
#   OUT       directory for the copy and the timings (default: a new temporary one)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/corpus_argument.sh" "$@"
exe=${SQLXDEPS:-$repo/build/release/sqlxdeps}
runs=${RUNS:-10}
warmup=${WARMUP:-2}
out=${OUT:-$(mktemp -d /tmp/sqlxdeps-diff.XXXXXX)}
head="$out/head"

rm -rf "$head"
cp -r "$corpus" "$head"
python3 - "$head" <<'PY'
import os, random, sys

root = sys.argv[1]
rng = random.Random(1)
scripts = [line.rstrip("\n") for line in open(os.path.join(root, "scripts.txt"), encoding="utf-8") if line.strip()]
names = [line.rstrip("\n") for line in open(os.path.join(root, "names.txt"), encoding="utf-8") if line.strip()]
chosen = rng.sample(sorted(set(scripts)), len(scripts) * 2 // 100)
quarter = len(chosen) // 4
changed, removed, copied = chosen[: 2 * quarter], chosen[2 * quarter : 3 * quarter], chosen[3 * quarter :]

def append_text(path, text):
    with open(path, "rb") as f:
        data = f.read()
    utf16 = data.startswith(b"\xff\xfe")
    data += text.encode("utf-16-le" if utf16 else "utf-8")
    with open(path, "wb") as f:
        f.write(data)

def listing(script):
    """The list file naming script and the line that names it, nearest list first."""
    parts = script.split("/")
    for depth in range(len(parts) - 1, 0, -1):
        lst = os.path.join(root, *parts[:depth], "filelist.txt")
        entry = "\\".join(parts[depth:])
        if os.path.isfile(lst):
            with open(lst, "rb") as f:
                lines = f.read().split(b"\n")
            if any(l.rstrip(b"\r").decode("utf-8", "replace").lower() == entry.lower() for l in lines):
                return lst, entry, lines
    raise SystemExit("no list names " + script)

for script in changed:
    append_text(os.path.join(root, script), "\r\nSELECT * FROM dbo.[%s];\r\n" % rng.choice(names))
for script in removed:
    lst, entry, lines = listing(script)
    kept = [l for l in lines if l.rstrip(b"\r").decode("utf-8", "replace").lower() != entry.lower()]
    with open(lst, "wb") as f:
        f.write(b"\n".join(kept))
    os.remove(os.path.join(root, script))
for number, script in enumerate(copied):
    lst, entry, lines = listing(script)
    folder, file = os.path.split(script)
    kind = file[:-4].rsplit(".", 1)[1]
    new_file = "dbo.DiffAdded%d.%s.sql" % (number, kind)
    with open(os.path.join(root, script), "rb") as f:
        data = f.read()
    with open(os.path.join(root, folder, new_file), "wb") as f:
        f.write(data)
    new_entry = entry[: len(entry) - len(file)] + new_file
    at = next(i for i, l in enumerate(lines) if l.rstrip(b"\r").decode("utf-8", "replace").lower() == entry.lower())
    lines.insert(at + 1, new_entry.encode("utf-8") + (b"\r" if lines[at].endswith(b"\r") else b""))
    with open(lst, "wb") as f:
        f.write(b"\n".join(lines))
print("copy: %d scripts changed, %d removed, %d added" % (len(changed), len(removed), len(copied)))
PY

"$exe" diff "$corpus" "$head" --format=markdown >"$out/diff.md" 2>"$out/diff.err"
head -n 14 "$out/diff.md"
tail -n 1 "$out/diff.err"

hyperfine --style basic --runs "$runs" --warmup "$warmup" --export-json "$out/times.json" \
  -n edges "$exe edges -d $head >/dev/null 2>&1" \
  -n diff "$exe diff $corpus $head >/dev/null 2>&1"

python3 - "$out/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
edges, diff = results["edges"]["median"], results["diff"]["median"]
print("median: edges %.3f s, diff %.3f s, diff / edges = %.2f" % (edges, diff, diff / edges))
PY
echo "outputs in $out"
