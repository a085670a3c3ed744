#!/usr/bin/env bash
# Several large scripts at once: peak resident memory and time of a run whose catalogue holds COUNT
# scripts of SIZE_MB megabytes each (default 8 of 100), beside `cat` of the same files, measured in the
# same run; with PEER set, also that executable (an earlier build) on the same tree. The texts loaded at
# once are bounded by bytes, so peak memory should stay near the larger of that bound and one script
# (twice it at most: its bytes as read and its text), not COUNT times a script.
#
#   bench/many_large_scripts.sh
#
# Settings, from the environment:
#   SQLXREF   the executable (default: build/release/sqlxref of this checkout)
#   PEER      another executable to measure the same way (default: none)
#   COUNT     number of large scripts (default 8)
#   SIZE_MB   size of each in MB (default 100)
#   WORK      directory for the tree (default build/many-large-scripts, reused when the sizes match)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
exe=${SQLXREF:-$repo/build/release/sqlxref}
peer=${PEER:-}
count=${COUNT:-8}
size_mb=${SIZE_MB:-100}
work=${WORK:-$repo/build/many-large-scripts}

[[ -x "$exe" ]] || { echo "no executable at $exe (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (apt-get install -y time)" >&2; exit 2; }

stamp="count=$count size_mb=$size_mb"
if [[ ! -f "$work/stamp" ]] || [[ "$(cat "$work/stamp")" != "$stamp" ]]; then
  rm -rf "$work"
  mkdir -p "$work/Sales/Procedures"
  python3 - "$work/Sales" "$count" "$size_mb" <<'PY'
import sys
root, count, size_mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
line = "SELECT o.Id, o.Total, c.Name FROM dbo.Orders o JOIN dbo.Customer c ON c.Id = o.CustomerId -- x\r\n"
body = (line * (size_mb * 1024 * 1024 // len(line))).encode()
with open(root + "/filelist.txt", "w", newline="") as listing:
    for i in range(count):
        name = "Big%d" % i
        with open("%s/Procedures/dbo.%s.StoredProcedure.sql" % (root, name), "wb") as out:
            out.write(body + ("EXEC dbo.Big%d\r\n" % ((i + 1) % count)).encode())
        listing.write("Procedures\\dbo.%s.StoredProcedure.sql\r\n" % name)
PY
  printf 'Sales\r\n' >"$work/filelist.txt"
  echo "$stamp" >"$work/stamp"
fi

source "$here/measure.sh"

read -r tool_s tool_mb < <(measure "'$exe' 2>report.txt")
read -r cat_s cat_mb < <(measure "cat Sales/Procedures/*.sql >/dev/null")
echo "$count scripts of $size_mb MB; report: $(wc -l <"$work/report.txt") lines"
printf '%-22s %9s %9s\n' run seconds "peak MB"
printf '%-22s %9s %9s\n' sqlxref "$tool_s" "$tool_mb" cat "$cat_s" "$cat_mb"
if [[ -n "$peer" ]]; then
  read -r peer_s peer_mb < <(measure "'$peer' 2>report-peer.txt")
  printf '%-22s %9s %9s\n' peer "$peer_s" "$peer_mb"
  cmp -s "$work/report.txt" "$work/report-peer.txt" && echo "reports identical" || echo "reports DIFFERENT"
  awk -v t="$tool_s" -v p="$peer_s" -v m="$tool_mb" -v q="$peer_mb" 'BEGIN {
    printf "sqlxref / peer: time %.2fx, peak memory %.2fx\n", t / p, m / q }'
fi
awk -v t="$tool_s" -v c="$cat_s" -v m="$tool_mb" -v s="$size_mb" 'BEGIN {
  printf "sqlxref / cat: %.1fx   peak memory / one script: %.2f\n", t / c, m / s }'
