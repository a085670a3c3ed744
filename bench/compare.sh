#!/usr/bin/env bash
# Times sqlxref's full report on a generated corpus against peers measured in the same run:
#   - the per-pair reference report (measured on a corpus of at most 1,000 scripts, extrapolated to
#     larger ones by scripts x bytes, since it runs every name over every text),
#   - ripgrep's whole-word, case-insensitive search of all object names (names.txt) over the scripts,
#   - cat of every script (the cost of just reading the files), in one process and in one per core.
# Prints medians of several runs, peak resident memory of one more run, and the ratios.
#
#   bench/compare.sh CORPUS
#
# CORPUS is a directory written by bench/gen_corpus.py. Settings, from the environment:
#   SQLXREF     the executable (default: build/release/sqlxref of this checkout)
#   RUNS        timed runs per command (default 5); REF_RUNS for the reference (default 3)
#   WARMUP      untimed runs before them (default 1; REF_WARMUP for the reference, default 0)
#   REFERENCE_EXE  executable that writes the per-pair reference report, with the tool's options
#               (default: reference_report beside SQLXREF, built from bench/reference_report.cpp)
#   REF_CORPUS  corpus of at most 1,000 scripts for the reference when CORPUS is larger
#               (default: bench/corpus1k, generated with CORPUS's seed when missing)
#   OUT         directory for the reports, outputs and timings (default: a new temporary one)
#   SKIP_RG=1   leave ripgrep out (it takes minutes on the largest corpora)
#   SKIP_REF=1  leave the reference out
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/corpus_argument.sh" "$@"
exe=${SQLXREF:-$repo/build/release/sqlxref}
runs=${RUNS:-5}
ref_runs=${REF_RUNS:-3}
warmup=${WARMUP:-1}
ref_warmup=${REF_WARMUP:-0}
cores=$(nproc)
out=${OUT:-$(mktemp -d /tmp/sqlxref-compare.XXXXXX)}
mkdir -p "$out"

# The per-pair reference: the one-by-one report of bench/reference_report.cpp, which takes the tool's
# options. Without that binary, the tool itself with SQLXREF_REFERENCE=1 in its environment.
# TODO: if the tool gains a hidden switch for the one-by-one report, use it here instead.
reference_exe=${REFERENCE_EXE:-$(dirname "$exe")/reference_report}
if [[ -x "$reference_exe" ]]; then
  reference_cmd() { printf '%q -d %q' "$reference_exe" "$1"; }
else
  reference_cmd() { printf 'env SQLXREF_REFERENCE=1 %q -d %q' "$exe" "$1"; }
fi

for tool in hyperfine rg /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install -y hyperfine ripgrep time)" >&2; exit 2; }
done
[[ -x "$exe" ]] || { echo "no executable at $exe (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }

info() { sed -n "s/^$2=//p" "$1/corpus-info.txt"; }
scripts=$(info "$corpus" scripts)

ref_corpus=""
if [[ -z "${SKIP_REF:-}" ]]; then
  if (( scripts <= 1000 )); then
    ref_corpus=$corpus
  else
    ref_corpus=${REF_CORPUS:-$repo/bench/corpus1k}
    if [[ ! -f "$ref_corpus/corpus-info.txt" ]]; then
      echo "generating $ref_corpus for the reference" >&2
      python3 "$here/gen_corpus.py" 1000 "$ref_corpus" --seed "$(info "$corpus" seed)" >&2
    fi
    ref_corpus=$(cd "$ref_corpus" && pwd)
    (( $(info "$ref_corpus" scripts) <= 1000 )) || { echo "REF_CORPUS has over 1,000 scripts" >&2; exit 2; }
  fi
fi

q() { printf '%q' "$1"; }
declare -a labels=() commands=() counts=() warmups=()
add() { labels+=("$1"); commands+=("$2"); counts+=("$3"); warmups+=("${4:-$warmup}"); }

add sqlxref "$(q "$exe") -d $(q "$corpus") >$(q "$out/sqlxref.stdout") 2>$(q "$out/report.txt")" "$runs"
if [[ -n "$ref_corpus" && "$ref_corpus" != "$corpus" ]]; then
  add sqlxref@ref "$(q "$exe") -d $(q "$ref_corpus") >/dev/null 2>$(q "$out/report-ref-corpus.txt")" "$runs"
fi
if [[ -n "$ref_corpus" ]]; then
  add reference "$(reference_cmd "$ref_corpus") >/dev/null 2>$(q "$out/reference.txt")" "$ref_runs" "$ref_warmup"
fi
# Only the scripts: --no-ignore because corpora usually sit in an ignored directory, -g for *.sql.
if [[ -z "${SKIP_RG:-}" ]]; then
  add rg "rg --no-ignore -g '*.sql' -i -w -F -f $(q "$corpus/names.txt") -o $(q "$corpus") >$(q "$out/rg.txt")" "$runs"
fi
add cat "cd $(q "$corpus") && xargs -d '\\n' cat <scripts.txt >/dev/null" "$runs"
# The same reads spread over the cores: closer to what a threaded reader can reach.
add cat-parallel "cd $(q "$corpus") && xargs -d '\\n' -P $cores -n 200 cat <scripts.txt >/dev/null" "$runs"

for i in "${!labels[@]}"; do
  label=${labels[$i]}
  echo "== $label: ${commands[$i]}" >&2
  hyperfine --style basic --shell bash --warmup "${warmups[$i]}" --runs "${counts[$i]}" \
    --export-json "$out/$label.json" "${commands[$i]}" >&2
  # One more run for the peak resident memory (of the whole process tree, its largest member).
  /usr/bin/time -v -o "$out/$label.time" bash -c "${commands[$i]}"
done

python3 - "$out" "$corpus" "${ref_corpus:-}" "${labels[@]}" <<'EOF'
import json, os, sys

out, corpus, ref_corpus, labels = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]

def info(d):
    return dict(line.strip().split("=", 1) for line in open(os.path.join(d, "corpus-info.txt")))

def lines(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)

ci = info(corpus)
n, size = int(ci["scripts"]), int(ci["bytes"])
t, rss = {}, {}
for label in labels:
    r = json.load(open(os.path.join(out, label + ".json")))["results"][0]
    t[label] = (r["median"], r["min"], r["max"], len(r["times"]))
    for line in open(os.path.join(out, label + ".time")):
        if "Maximum resident set size" in line:
            rss[label] = int(line.split(":")[1]) / 1024.0

print()
print("corpus %s: %d scripts, %.1f MB of script text, %s distinct names, %s UTF-16 files, "
      "largest script %.1f MB, %d cores" % (corpus, n, size / 1e6, ci["distinct_names"],
                                            ci["utf16_files"], int(ci["largest"]) / 1e6,
                                            os.cpu_count()))
report = os.path.join(out, "report.txt")
print("sqlxref report: %d lines (%s)" % (lines(report), report))
rows = []
base = t["sqlxref"][0]
ext = {}
if "reference" in t:
    ri = info(ref_corpus)
    rn, rsize = int(ri["scripts"]), int(ri["bytes"])
    scale = (n * size) / (rn * rsize)
    ext = {"scale": scale, "rn": rn}
    ref_report = os.path.join(out, "reference.txt")
    fast_on_ref = report if ref_corpus == corpus else os.path.join(out, "report-ref-corpus.txt")
    same = open(ref_report, "rb").read() == open(fast_on_ref, "rb").read()
    print("reference report on %d scripts: %s the sqlxref report there" %
          (rn, "identical to" if same else "DIFFERENT from"))

print()
print("%-34s %10s %10s %10s %5s %9s %14s" % ("command", "median s", "min s", "max s", "runs",
                                            "peak MB", "x sqlxref time"))
def ratio(r):
    return "%.0f" % r if r >= 100 else "%.1f" % r if r >= 10 else "%.2f" % r

def row(name, med, lo, hi, k, mem):
    print("%-34s %10.3f %10.3f %10.3f %5s %9s %14s" % (name, med, lo, hi, k,
          "%.1f" % mem if mem is not None else "-", ratio(med / base)))
row("sqlxref -d CORPUS", *t["sqlxref"], rss.get("sqlxref"))
if "sqlxref@ref" in t:
    m = t["sqlxref@ref"]
    print("%-34s %10.3f %10.3f %10.3f %5s %9.1f   (on %d scripts)" %
          ("sqlxref -d REF_CORPUS", *m, rss["sqlxref@ref"], ext["rn"]))
if "reference" in t:
    m = t["reference"]
    if ext["scale"] == 1:
        row("per-pair reference", *m, rss.get("reference"))
    else:
        print("%-34s %10.3f %10.3f %10.3f %5s %9.1f   (on %d scripts)" %
              ("per-pair reference", *m, rss["reference"], ext["rn"]))
        est = m[0] * ext["scale"]
        print("%-34s %10.1f %10s %10s %5s %9s %14s" % ("  extrapolated (x%.0f)" % ext["scale"],
                                                     est, "", "", "", "", ratio(est / base)))
        if "sqlxref@ref" in t:
            print("%-34s %10s %10s %10s %5s %9s %14s" % (
                "  measured on REF_CORPUS", "", "", "", "", "", ratio(m[0] / t["sqlxref@ref"][0])))
if "rg" in t:
    row("rg -i -w -F -f names.txt -o", *t["rg"], rss.get("rg"))
row("cat (every script)", *t["cat"], rss.get("cat"))
row("cat, %d processes at once" % os.cpu_count(), *t["cat-parallel"], rss.get("cat-parallel"))
print()
print("last column: the command's median time divided by sqlxref's (above 1: sqlxref is faster)")
print("commands:")
for label in labels:
    print("  %-13s %s" % (label, json.load(open(os.path.join(out, label + ".json")))["results"][0]["command"]))
print("outputs and timings in", out)
if "reference" in t and not same:
    sys.exit("the reference report differs from sqlxref's on the same corpus")
EOF
