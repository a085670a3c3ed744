#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time, starting from its seed corpus.
# Fails when any target reports a finding (crash, sanitizer report, failed invariant, timeout, memory
# limit). The corpora are copied to build/fuzz-runs/NAME/ first, so that a run never writes into the
# repository; reproducers of findings land in fuzz/findings/NAME/ (ignored by git).
#
#   SQLXREF_FUZZ_SECONDS  seconds per target (default 60)
#   SQLXREF_FUZZ_TARGETS  space-separated names to run (default: every fuzz/*.cpp)
#   SQLXREF_FUZZ_PARALLEL how many targets run at once (default 8)
#   SQLXREF_FUZZ_SEED     libFuzzer's seed (default 0: a new one each run); CI fixes it, so that its
#                         runs repeat
#
# Reproduce a finding: build/fuzz/fuzz_NAME fuzz/findings/NAME/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${SQLXREF_FUZZ_SECONDS:-60}
parallel=${SQLXREF_FUZZ_PARALLEL:-8}
seed=${SQLXREF_FUZZ_SEED:-0}

# libFuzzer with a C++20 library that has std::source_location needs clang 16 on this Debian.
packages=(clang-16 libclang-rt-16-dev cmake ninja-build)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_all

if [ -n "${SQLXREF_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$SQLXREF_FUZZ_TARGETS"
else
  targets=()
  for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

runs=build/fuzz-runs
run_target() {
  local name=$1
  local work=$runs/$name
  rm -rf "$work"
  mkdir -p "$work/corpus" "fuzz/findings/$name"
  if [ -d "fuzz/corpus/$name" ]; then cp -R "fuzz/corpus/$name/." "$work/corpus/"; fi
  # -timeout: one input taking longer than this is a finding (a hang); -rss_limit_mb likewise for memory.
  # The timeout leaves room for a small machine running several sanitized targets at once.
  "build/fuzz/fuzz_$name" "$work/corpus" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -seed="$seed" -print_final_stats=1 \
    -artifact_prefix="fuzz/findings/$name/" >"$work/log" 2>&1
}

failed=()
pids=()
names=()
for name in "${targets[@]}"; do
  if [ ! -x "build/fuzz/fuzz_$name" ]; then
    echo "fuzz: no target fuzz_$name" >&2
    failed+=("$name")
    continue
  fi
  run_target "$name" &
  pids+=($!)
  names+=("$name")
  # Keep at most $parallel targets running.
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
done

for index in "${!pids[@]}"; do
  name=${names[$index]}
  if wait "${pids[$index]}"; then
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$runs/$name/log" | tail -1)
    echo "fuzz: $name passed: ${executions:-?} executions in ${seconds} s"
  else
    echo "fuzz: $name FAILED; log $runs/$name/log, reproducers in fuzz/findings/$name/" >&2
    tail -n 40 "$runs/$name/log" >&2
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#names[@]} targets, no findings"
