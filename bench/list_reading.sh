#!/usr/bin/env bash
# Reading long lists: time and peak resident memory of sqlxref against a peer executable (such as the
# previous commit's build) on the same generated inputs, in one run. The inputs are lists that make the
# catalogue small and the input large, so that memory shows whether it follows the catalogue:
#   dirs     4,000,000 lines naming one sub-directory that has no list (a warning each, on stdout)
#   missing  1,000,000 lines naming scripts that do not exist (a warning each, on stderr)
#   scripts  50,000 lines naming existing empty scripts that share one key (the look-ahead's speed)
#
#   bench/list_reading.sh PEER_EXE
#
# Settings, from the environment:
#   SQLXREF  the executable (default: build/release/sqlxref of this checkout)
#   RUNS     timed runs per command (default 5)
#   WORK     directory for the inputs (default: a new temporary one, removed at the end)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
exe=${SQLXREF:-$repo/build/release/sqlxref}
runs=${RUNS:-5}
[[ $# -eq 1 && -x "$1" ]] || { echo "usage: $0 PEER_EXE" >&2; exit 2; }
peer=$1
for tool in hyperfine python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install -y hyperfine time)" >&2; exit 2; }
done
if [[ -n "${WORK:-}" ]]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/sqlxref-lists.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
for name in ("dirs/sub", "missing", "scripts/Db/T"):
    os.makedirs(os.path.join(work, name), exist_ok=True)
with open(os.path.join(work, "dirs/filelist.txt"), "w") as f:
    f.write("sub\n" * 4000000)
with open(os.path.join(work, "missing/filelist.txt"), "w") as f:
    f.writelines("Db\\T\\dbo.M%d.Table.sql\n" % i for i in range(1000000))
# Text after .sql still fits the script path pattern: every line has the key Db~Table~A.
with open(os.path.join(work, "scripts/filelist.txt"), "w") as f:
    for i in range(50000):
        open(os.path.join(work, "scripts/Db/T/dbo.A.Table.sql.%d" % i), "w").close()
        f.write("Db\\T\\dbo.A.Table.sql.%d\n" % i)
PY

printf '%-8s %-8s %12s %12s\n' input binary "median s" "peak KB"
for input in dirs missing scripts; do
  for label in sqlxref peer; do
    binary=$exe
    [[ $label == peer ]] && binary=$peer
    hyperfine --style none --runs "$runs" --warmup 1 --export-json "$work/$input-$label.json" \
      "cd $work/$input && $binary >/dev/null 2>&1" >/dev/null
    median=$(python3 -c "import json,sys; print('%.3f' % json.load(open(sys.argv[1]))['results'][0]['median'])" \
      "$work/$input-$label.json")
    peak=$( (cd "$work/$input" && /usr/bin/time -f %M "$binary" >/dev/null 2>"$work/$input-$label.err");
      tail -n 1 "$work/$input-$label.err")
    printf '%-8s %-8s %12s %12s\n' "$input" "$label" "$median" "$peak"
  done
done
