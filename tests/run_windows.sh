#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the unit tests (sqlxref_tests.exe), in English and once
# more with French system texts; the end-to-end suites, native binaries, against sqlxref.exe and
# sqlxdeps.exe (sqlxdeps_e2e, found beside sqlxref_e2e) with Windows line ends; and a generated tree through the native sqlxref beside that binary and sqlxref.exe,
# whose outputs must agree but for the line ends. Exits 1 when any of them fails.
#
#   tests/run_windows.sh [WINDOWS_BUILD_DIR [NATIVE_E2E_BINARY]]
#
# Defaults: build/windows (cmake --preset windows && cmake --build --preset windows) and
# build/release/sqlxref_e2e (cmake --preset release && cmake --build --preset release).
# Each run starts from a fresh Wine prefix inside the Windows build tree.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$source_dir/build/windows}" && pwd)
e2e=${2:-$source_dir/build/release/sqlxref_e2e}

deps_e2e="$(dirname "$e2e")/sqlxdeps_e2e"
for needed in "$build/sqlxref_tests.exe" "$build/sqlxref.exe" "$build/sqlxdeps.exe" "$e2e" "$deps_e2e"; do
  if [[ ! -f $needed ]]; then
    echo "run_windows.sh: $needed is missing; build it first" >&2
    exit 2
  fi
done
# Runs below start in other directories.
e2e="$(cd "$(dirname "$e2e")" && pwd)/$(basename "$e2e")"
deps_e2e="$(dirname "$e2e")/sqlxdeps_e2e"

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
# No prompts for the .NET and HTML runtimes, which nothing here needs.
export WINEDLLOVERRIDES="mscoree=;mshtml="
# Wine turns the Unix command line into UTF-16 through the locale: UTF-8 arguments need a UTF-8 locale.
export LC_ALL=C.UTF-8
unset DISPLAY

rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One server for every Wine process of this script, so that each run of the tool does not start its own;
# it goes when the script ends, however it ends.
wineserver --persistent
trap 'wineserver --kill || true' EXIT
# Creating a prefix takes from seconds to a minute or more on a busy machine.
echo "run_windows.sh: creating the Wine prefix $WINEPREFIX"
timeout 300 wineboot --init

# Every step is bounded at many times its usual length (seconds), so that a hang ends as a failure
# well inside CI's time.
status=0
echo "run_windows.sh: unit tests"
timeout 300 wine "$build/sqlxref_tests.exe" || status=1

# Once more where the system's texts hold letters beyond ASCII ("Accès refusé."), which come from
# FormatMessageA in the ANSI code page and have to reach sqlxref as UTF-8.
locales="$build/locales"
mkdir -p "$locales"
if localedef -i fr_FR -f UTF-8 "$locales/fr_FR.UTF-8" >/dev/null 2>&1; then
  echo "run_windows.sh: file tests with French system texts"
  LOCPATH="$locales" LC_ALL=fr_FR.UTF-8 timeout 120 wine "$build/sqlxref_tests.exe" --gtest_filter='WindowsFiles.*' ||
    status=1
else
  echo "run_windows.sh: no fr_FR locale to build (Debian package locales); system texts checked in English only"
fi

# Runs an end-to-end suite against a Windows executable. Wine itself now and then fails to start a
# process under load (no output at all, or its own message where the program's should be), so the tests
# that failed are run once more on their own; a test that fails twice fails the run.
run_suite_under_wine() {
  local suite=$1 log failed
  log=$(mktemp)
  if SQLXREF_RUNNER=wine SQLXREF_LINE_END=crlf timeout 600 "$suite" 2>&1 | tee "$log"; [[ ${PIPESTATUS[0]} == 0 ]]; then
    rm -f "$log"
    return 0
  fi
  failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_]*\.[A-Za-z0-9_]*\).*/\1/p' "$log" | sort -u | paste -sd:)
  rm -f "$log"
  [[ -n $failed ]] || return 1
  echo "run_windows.sh: once more, on their own: $failed"
  SQLXREF_RUNNER=wine SQLXREF_LINE_END=crlf timeout 600 "$suite" --gtest_filter="$failed"
}

echo "run_windows.sh: end-to-end tests against $build/sqlxref.exe"
SQLXREF_EXE="$build/sqlxref.exe" run_suite_under_wine "$e2e" || status=1

echo "run_windows.sh: end-to-end tests against $build/sqlxdeps.exe"
SQLXDEPS_EXE="$build/sqlxdeps.exe" run_suite_under_wine "$deps_e2e" || status=1

# A generated tree of a thousand scripts (UTF-16 and UTF-8 with and without a mark, non-ASCII names,
# nested lists) through both builds: the Windows report is the native one, line for line, with CR LF.
native="$(dirname "$e2e")/sqlxref"
if [[ -x $native ]] && command -v python3 >/dev/null; then
  echo "run_windows.sh: a generated tree through $native and sqlxref.exe"
  corpus="$build/corpus"
  python3 "$source_dir/bench/gen_corpus.py" 1000 "$corpus" --seed 3 --jobs 4 --force >/dev/null
  outputs="$build/corpus-outputs"
  rm -rf "$outputs"
  mkdir -p "$outputs"
  native_status=0
  (cd "$corpus" && timeout 300 "$native" >"$outputs/native.out" 2>"$outputs/native.err") || native_status=$?
  windows_status=0
  (cd "$corpus" && timeout 300 wine "$build/sqlxref.exe" >"$outputs/windows.out" 2>"$outputs/windows.err") ||
    windows_status=$?
  same=1
  for stream in out err; do
    sed 's/$/\r/' "$outputs/native.$stream" >"$outputs/expected.$stream"
    if ! cmp -s "$outputs/expected.$stream" "$outputs/windows.$stream"; then
      echo "run_windows.sh: standard $stream differs from the native build's (see $outputs)"
      same=0
    fi
  done
  if [[ $native_status != "$windows_status" ]]; then
    echo "run_windows.sh: exit status $windows_status, native $native_status"
    same=0
  fi
  if [[ $same == 1 ]]; then
    echo "run_windows.sh: same report ($(wc -l <"$outputs/native.err") lines) and status $native_status"
  else
    status=1
  fi
else
  echo "run_windows.sh: no $native or python3; the generated tree is not compared"
fi

exit $status
