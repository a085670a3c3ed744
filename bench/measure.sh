# Sourced by the bench scripts that time one run of a command with its peak memory.

# Runs a command in the directory $work; prints "seconds peak_rss_mb".
measure() {
  local start end
  start=$EPOCHREALTIME
  (cd "$work" && /usr/bin/time -f %M -o "$work/rss" bash -c "$1") >/dev/null 2>"$work/stderr" || {
    echo "failed: $1" >&2
    tail -n 5 "$work/stderr" >&2
    return 1
  }
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v kb="$(tail -n 1 "$work/rss")" 'BEGIN {printf "%.3f %.1f\n", b - a, kb / 1024}'
}
