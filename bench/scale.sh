#!/usr/bin/env bash
# How sqlxref's time and peak resident memory grow with the tree: generates (or reuses) corpora of
# 1k, 10k, 50k and 200k scripts and runs the full report on each, with cat of the same scripts as the
# peer measured in the same run.
#
#   bench/scale.sh [SIZE...]        default sizes: 1000 10000 50000 200000
#
# Settings, from the environment:
#   SQLXREF   the executable (default: build/release/sqlxref of this checkout)
#   SEED      generator seed (default 1); corpora live in bench/corpusNk (reused when present)
#   RUNS      runs per size (default 3; the median is shown, memory is the largest of the runs)
#   TIMEOUT   seconds before a run is given up (default 1800)
#   OUT       directory for the reports and the table (default: a new temporary one)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
exe=${SQLXREF:-$repo/build/release/sqlxref}
seed=${SEED:-1}
runs=${RUNS:-3}
limit=${TIMEOUT:-1800}
out=${OUT:-$(mktemp -d /tmp/sqlxref-scale.XXXXXX)}
mkdir -p "$out"
sizes=("$@")
(( ${#sizes[@]} )) || sizes=(1000 10000 50000 200000)

[[ -x "$exe" ]] || { echo "no executable at $exe (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (apt-get install -y time)" >&2; exit 2; }

# Runs a command RUNS times; prints "median_seconds max_rss_kb". Fails when a run fails.
measure() {
  local times=() rss=0 i start end kb
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    if ! timeout "$limit" /usr/bin/time -f %M -o "$out/rss" bash -c "$1"; then
      echo "failed or timed out: $1" >&2
      return 1
    fi
    end=$EPOCHREALTIME
    kb=$(tail -n 1 "$out/rss")
    (( kb > rss )) && rss=$kb
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.6f", b - a}')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v rss="$rss" '{t[NR] = $1}
    END {m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; print m, rss}'
}

table="$out/scale.txt"
{
  echo "sqlxref: $exe ($(nproc) cores), seed $seed, median of $runs runs, peak RSS = largest of the runs"
  printf '%8s %9s %8s %9s %10s %9s %9s %10s %11s\n' scripts "text MB" names "largest" \
    "sqlxref s" "peak MB" "cat s" "/ cat" "KB/script"
} | tee "$table"

for n in "${sizes[@]}"; do
  label=$n
  (( n % 1000 == 0 )) && label=$((n / 1000))k
  corpus=$repo/bench/corpus$label
  if [[ ! -f "$corpus/corpus-info.txt" ]] || ! grep -qx "seed=$seed" "$corpus/corpus-info.txt"; then
    echo "generating $corpus" >&2
    python3 "$here/gen_corpus.py" "$n" "$corpus" --seed "$seed" --force >&2
  fi
  info() { sed -n "s/^$1=//p" "$corpus/corpus-info.txt"; }
  read -r t kb < <(measure "$(printf '%q' "$exe") -d $(printf '%q' "$corpus") >/dev/null 2>$(printf '%q' "$out/report$label.txt")")
  read -r tc _ < <(measure "cd $(printf '%q' "$corpus") && xargs -d '\\n' cat <scripts.txt >/dev/null")
  awk -v n="$n" -v b="$(info bytes)" -v names="$(info distinct_names)" -v big="$(info largest)" \
      -v t="$t" -v kb="$kb" -v tc="$tc" 'BEGIN {
    printf "%8d %9.1f %8d %8.1fM %10.3f %9.1f %9.3f %10.2f %11.2f\n",
      n, b / 1e6, names, big / 1e6, t, kb / 1024, tc, t / tc, kb / n }' | tee -a "$table"
done
echo "table in $table; reports in $out" >&2
