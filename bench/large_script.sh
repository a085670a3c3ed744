#!/usr/bin/env bash
# One very large script: time and peak resident memory of a run whose catalogue holds a script of
# SIZE_MB megabytes (default 200) and a few small ones, beside `cat` and `grep -ciw` of the same big
# file, measured in the same run. Peak memory should be about the big script's size once or twice (its
# bytes as read, and its text), never a multiple of it.
#
#   bench/large_script.sh
#
# Settings, from the environment:
#   SQLXREF   the executable (default: build/release/sqlxref of this checkout)
#   SIZE_MB   size of the big script in MB (default 200)
#   UTF16     1: write the big script as UTF-16LE with the FF FE mark, which doubles its bytes on disk
#   WORK      directory for the tree (default build/large-script, reused when the size matches)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
exe=${SQLXREF:-$repo/build/release/sqlxref}
size_mb=${SIZE_MB:-200}
utf16=${UTF16:-0}
work=${WORK:-$repo/build/large-script}

[[ -x "$exe" ]] || { echo "no executable at $exe (cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (apt-get install -y time)" >&2; exit 2; }

big=$work/Sales/Procedures/dbo.Big.StoredProcedure.sql
stamp="size_mb=$size_mb utf16=$utf16"
if [[ ! -f "$work/stamp" ]] || [[ "$(cat "$work/stamp")" != "$stamp" ]]; then
  rm -rf "$work"
  mkdir -p "$work/Sales/Procedures" "$work/Sales/Tables"
  python3 - "$big" "$size_mb" "$utf16" <<'PY'
import sys
path, size_mb, utf16 = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
line = "SELECT o.Id, o.Total, c.Name FROM dbo.Orders o JOIN dbo.Customer c ON c.Id = o.CustomerId -- x\r\n"
count = size_mb * 1024 * 1024 // len(line)
text = line * count + "EXEC dbo.Target\r\n"
with open(path, "wb") as out:
    out.write(b"\xff\xfe" + text.encode("utf-16-le") if utf16 else text.encode("utf-8"))
PY
  for name in Orders Customer Target Missing; do
    printf 'CREATE TABLE dbo.%s (Id int NOT NULL)\r\n' "$name" >"$work/Sales/Tables/dbo.$name.Table.sql"
  done
  printf 'Sales\r\n' >"$work/filelist.txt"
  printf 'Procedures\\dbo.Big.StoredProcedure.sql\r\nTables\\dbo.Orders.Table.sql\r\nTables\\dbo.Customer.Table.sql\r\nTables\\dbo.Target.Table.sql\r\nTables\\dbo.Missing.Table.sql\r\n' \
    >"$work/Sales/filelist.txt"
  echo "$stamp" >"$work/stamp"
fi

source "$here/measure.sh"

bytes=$(stat -c %s "$big")
read -r tool_s tool_mb < <(measure "'$exe' 2>report.txt")
read -r cat_s cat_mb < <(measure "cat '$big' >/dev/null")
read -r grep_s grep_mb < <(measure "grep -ciw target '$big' >/dev/null || true")
lines=$(wc -l <"$work/report.txt")

echo "big script: $((bytes / 1024 / 1024)) MB on disk (utf16=$utf16); report: $lines lines"
printf '%-22s %9s %9s\n' run seconds "peak MB"
printf '%-22s %9s %9s\n' sqlxref "$tool_s" "$tool_mb" cat "$cat_s" "$cat_mb" "grep -ciw" "$grep_s" "$grep_mb"
awk -v t="$tool_s" -v c="$cat_s" -v g="$grep_s" -v m="$tool_mb" -v b="$bytes" 'BEGIN {
  printf "sqlxref / cat: %.1fx   sqlxref / grep: %.1fx   peak memory / big script: %.2f\n", t / c, t / g, m * 1048576 / b }'
