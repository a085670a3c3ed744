#!/usr/bin/env bash
# Times sqlxdeps on a generated corpus against peers measured in the same run, in interleaved rounds
# (bench/interleaved.py: every command once a round, so that the shared machine's changing load falls
# on all of them alike):
#   - sqlxref's full report, the peer of `sqlxdeps edges`, `objects` and the analysis under everything;
#   - `cat` copying the file that `sqlxdeps refs --format jsonl -o FILE` wrote, the cost of only writing
#     that many bytes, the peer (added to sqlxref's time) of `refs`;
#   - `sqlxdeps edges`, the peer of every graph command (impact, needs, order, cycles, check-order,
#     unused).
# edges-null is edges with its table thrown away, and cat-edges cat copying that table to a file of its
# own: beside edges they show what writing the 36 MB table costs the system. Every command writes a new
# output file in each round (OVERWRITE=1: over the one its last round wrote, which on ext4 makes the
# shell wait for the old file's flush before the command starts; interleaved.py --fresh).
# Then one more run of each under /usr/bin/time for the peak resident memory, set against twice
# sqlxref's plus the size of the command's output. Optionally, the growth of time and memory with the
# tree (SCALE).
#
#   bench/deps_compare.sh CORPUS
#   SCALE="1000 10000 50000 200000" bench/deps_compare.sh bench/corpus10k
#
# CORPUS is a directory written by bench/gen_corpus.py. Settings, from the environment:
#   SQLXREF, SQLXDEPS  the executables (default: build/release/ of this checkout)
#   RUNS        timed runs per command (default 5); WARMUP untimed runs before them (default 1)
#   JOBS        -j for sqlxdeps (default: none, that is every core)
#   IMPACT      the name for impact (default: the object with the most references in, which the
#               corpus's generic names make a name most of the corpus depends on); NEEDS likewise for
#               needs (default: the object with the most references out)
#   SCALE       sizes of corpora for the growth table (bench/corpusNk, generated with SEED when
#               missing); sqlxref and sqlxdeps edges, SCALE_RUNS times each (default 3), in one
#               interleaved run per size
#   OUT         directory for the outputs and timings (default: a new temporary one)
#   OVERWRITE   set: each command writes over its last run's output file instead of a new one
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/corpus_argument.sh" "$@"
sqlxref=${SQLXREF:-$repo/build/release/sqlxref}
sqlxdeps=${SQLXDEPS:-$repo/build/release/sqlxdeps}
runs=${RUNS:-5}
warmup=${WARMUP:-1}
seed=${SEED:-1}
out=${OUT:-$(mktemp -d /tmp/sqlxdeps-compare.XXXXXX)}
mkdir -p "$out"
jobs=()
[[ -n "${JOBS:-}" ]] && jobs=(-j "$JOBS")

for tool in /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install -y time python3)" >&2; exit 2; }
done
for exe in "$sqlxref" "$sqlxdeps"; do
  [[ -x "$exe" ]] || { echo "no executable at $exe (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
done

q() { printf '%q' "$1"; }
deps() { printf '%q %s -d %q %s' "$sqlxdeps" "$1" "$corpus" "${jobs[*]:-}"; }

# The starting names, from the objects' counts (csv: key,database,type,name,file,out,in).
"$sqlxdeps" objects --format csv -d "$corpus" "${jobs[@]}" >"$out/objects.csv" 2>/dev/null
# (Keys hold no commas; awk reads the whole file, so no pipe is cut short.)
most() { awk -F, -v f="$1" 'NR > 1 && $f + 0 > best { best = $f + 0; key = $1 } END { print key }' "$out/objects.csv"; }
impact_name=${IMPACT:-$(most 7)}
needs_name=${NEEDS:-$(most 6)}

# refs writes its file first, so that cat has the same bytes to copy in every run.
"$sqlxdeps" refs --format jsonl -o "$out/refs.jsonl" -d "$corpus" "${jobs[@]}" 2>/dev/null

# Each command writes its output file anew in every round: the file its last run wrote is removed
# before the run, outside the timing (interleaved.py --fresh says why). OVERWRITE=1 writes over it instead.
declare -a labels=() commands=() fresh=()
add() {
  labels+=("$1")
  commands+=("$2")
  [[ -n "${3:-}" && -z "${OVERWRITE:-}" ]] && fresh+=(--fresh "$1" "$3")
  return 0
}
add sqlxref "$(q "$sqlxref") -d $(q "$corpus") >/dev/null 2>$(q "$out/report.txt")" "$out/report.txt"
add edges "$(deps edges) >$(q "$out/edges.txt") 2>$(q "$out/edges.err")" "$out/edges.txt"
add edges-null "$(deps edges) >/dev/null 2>/dev/null"
add cat-edges "cat $(q "$out/edges.txt") >$(q "$out/edges-copy.txt")" "$out/edges-copy.txt"
add refs "$(deps "refs --format jsonl -o $(q "$out/refs.jsonl")") 2>$(q "$out/refs.err")" "$out/refs.jsonl"
add cat-refs "cat $(q "$out/refs.jsonl") >$(q "$out/refs-copy.jsonl")" "$out/refs-copy.jsonl"
add objects "$(deps objects) >$(q "$out/objects.txt") 2>/dev/null" "$out/objects.txt"
add impact "$(deps "impact $(q "$impact_name")") >$(q "$out/impact.txt") 2>/dev/null" "$out/impact.txt"
add needs "$(deps "needs $(q "$needs_name")") >$(q "$out/needs.txt") 2>/dev/null" "$out/needs.txt"
add order "$(deps order) >$(q "$out/order.txt") 2>/dev/null" "$out/order.txt"
add cycles "$(deps cycles) >$(q "$out/cycles.txt") 2>/dev/null" "$out/cycles.txt"
add check-order "$(deps check-order) >$(q "$out/check-order.txt") 2>/dev/null" "$out/check-order.txt"
add unused "$(deps unused) >$(q "$out/unused.txt") 2>/dev/null" "$out/unused.txt"

declare -a named=()
: >"$out/commands.txt"
for i in "${!labels[@]}"; do
  named+=(-n "${labels[$i]}" "${commands[$i]}")
  printf '  %-12s %s\n' "${labels[$i]}" "${commands[$i]}" >>"$out/commands.txt"
done
if [[ ${#fresh[@]} -gt 0 ]]; then
  echo "  (each command's output file removed before its run, outside the timing)" >>"$out/commands.txt"
else
  echo "  (each command writing over its last run's output file)" >>"$out/commands.txt"
fi
# edges writes its table before cat-edges first copies it.
"$sqlxdeps" edges -d "$corpus" "${jobs[@]}" >"$out/edges.txt" 2>/dev/null
echo "== ${#labels[@]} commands in $runs interleaved rounds (and $warmup untimed)" >&2
python3 "$here/interleaved.py" --warmup "$warmup" --runs "$runs" --export-json "$out/times.json" \
  "${fresh[@]}" "${named[@]}" >&2
for i in "${!labels[@]}"; do
  /usr/bin/time -f %M -o "$out/${labels[$i]}.rss" bash -c "${commands[$i]}"
done

# Growth: sqlxref and sqlxdeps edges on each size, in one interleaved run per size.
scale_args=()
for size in ${SCALE:-}; do
  dir=$repo/bench/corpus$((size / 1000))k
  if [[ ! -f "$dir/corpus-info.txt" ]]; then
    echo "generating $dir" >&2
    python3 "$here/gen_corpus.py" "$size" "$dir" --seed "$seed" >&2
  fi
  ref="$(q "$sqlxref") -d $(q "$dir") >/dev/null 2>/dev/null"
  edg="$(q "$sqlxdeps") edges -d $(q "$dir") ${jobs[*]:-} >/dev/null 2>/dev/null"
  python3 "$here/interleaved.py" --warmup 0 --runs "${SCALE_RUNS:-3}" --export-json "$out/scale-$size.json" \
    -n sqlxref "$ref" -n edges "$edg" >&2
  /usr/bin/time -f %M -o "$out/scale-$size-sqlxref.rss" bash -c "$ref"
  /usr/bin/time -f %M -o "$out/scale-$size-edges.rss" bash -c "$edg"
  scale_args+=("$size:$dir")
done

python3 - "$out" "$corpus" "$impact_name" "$needs_name" "${scale_args[@]}" <<'EOF'
import json, os, sys

out, corpus, impact_name, needs_name, scale = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]

def info(d):
    return dict(line.strip().split("=", 1) for line in open(os.path.join(d, "corpus-info.txt")))

def lines(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)

def rss(name):
    return int(open(os.path.join(out, name + ".rss")).read().split()[-1]) / 1024.0

def medians(path):
    return {r["command"]: r for r in json.load(open(path))["results"]}

ci = info(corpus)
t = medians(os.path.join(out, "times.json"))
med = {k: r["median"] for k, r in t.items()}
size = {
    "sqlxref": os.path.getsize(os.path.join(out, "report.txt")),
    "edges": os.path.getsize(os.path.join(out, "edges.txt")),
    "refs": os.path.getsize(os.path.join(out, "refs.jsonl")),
    "objects": os.path.getsize(os.path.join(out, "objects.txt")),
}
size["edges-null"] = size["edges"]
for k in ("impact", "needs", "order", "cycles", "check-order", "unused"):
    size[k] = os.path.getsize(os.path.join(out, k + ".txt"))

print()
print("corpus %s: %s scripts, %.1f MB of script text, %s distinct names, %d cores" %
      (corpus, ci["scripts"], int(ci["bytes"]) / 1e6, ci["distinct_names"], os.cpu_count()))
print("impact %s: %d objects depend on it; needs %s: %d objects" %
      (impact_name, lines(os.path.join(out, "impact.txt")) - 1, needs_name,
       lines(os.path.join(out, "needs.txt")) - 1))
print("refs wrote %.1f MB (%.0f times sqlxref's report of %.1f MB)" %
      (size["refs"] / 1e6, size["refs"] / max(size["sqlxref"], 1), size["sqlxref"] / 1e6))
print()
header = "%-12s %9s %9s %9s %9s %10s  %-26s %7s %8s %7s"
print(header % ("command", "median s", "min s", "max s", "peak MB", "output MB", "time against", "ratio",
                "mem cap", "mem/cap"))
base_mem = rss("sqlxref")
targets = {"edges": ("sqlxref", 1.2), "refs": ("sqlxref + cat-refs", 1.5), "objects": ("sqlxref", None),
           "edges-null": ("sqlxref", None)}
for k in ("impact", "needs", "order", "cycles", "check-order", "unused"):
    targets[k] = ("edges", 1.3)
failed = []
for label, r in t.items():
    mem = rss(label)
    against, ratio, cap = "", "", ""
    if label in targets:
        peer, bound = targets[label]
        peer_time = sum(med[p.strip()] for p in peer.split("+"))
        value = r["median"] / peer_time
        against = peer + (" (<= %.1f)" % bound if bound else "")
        ratio = "%.2f" % value
        if bound and value > bound:
            failed.append("%s: %.2f x %s" % (label, value, peer))
        limit = 2 * base_mem + size.get(label, 0) / 2**20
        cap = "%.1f" % limit
        if mem > limit:
            failed.append("%s: %.1f MB over %.1f MB" % (label, mem, limit))
        cap_ratio = "%.2f" % (mem / limit)
    else:
        cap_ratio = ""
    out_mb = "%.1f" % (size[label] / 1e6) if label in size else "-"
    print(header % (label, "%.3f" % r["median"], "%.3f" % r["min"], "%.3f" % r["max"], "%.1f" % mem, out_mb,
                    against, ratio, cap, cap_ratio))
print()
print("edges against sqlxref + cat-edges (its table's bytes written by cat): %.2f" %
      (med["edges"] / (med["sqlxref"] + med["cat-edges"])))
print("ratio: the median divided by the sum of the peers' medians, all from the same interleaved run;")
print("mem cap: twice sqlxref's peak plus the command's output (MB of 2^20 bytes).")

if scale:
    print()
    print("%9s %9s %11s %9s %11s %9s %13s %13s" % ("scripts", "text MB", "sqlxref s", "peak MB", "edges s",
                                                  "peak MB", "edges/sqlxref", "us per script"))
    for entry in scale:
        n, d = entry.split(":", 1)
        si = info(d)
        m = medians(os.path.join(out, "scale-%s.json" % n))
        a, b = m["sqlxref"]["median"], m["edges"]["median"]
        print("%9s %9.1f %11.3f %9.1f %11.3f %9.1f %13.2f %13.1f" % (
            "{:,}".format(int(n)), int(si["bytes"]) / 1e6, a, rss("scale-%s-sqlxref" % n), b,
            rss("scale-%s-edges" % n), b / a, b / int(n) * 1e6))
print()
print("commands:")
print(open(os.path.join(out, "commands.txt")).read(), end="")
print("outputs and timings in", out)
if failed:
    print("over target: " + "; ".join(failed))
EOF
