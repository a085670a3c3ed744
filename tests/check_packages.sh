#!/usr/bin/env bash
# Builds the release packages of both platforms and checks what they hold: names that carry the version
# of CMakeLists.txt's project(); the executables under bin/ (sqlxref, and sqlxdeps once the build makes
# it) beside README.md and GETTING-STARTED.txt, and nothing else; a Linux executable that runs from the
# unpacked archive; Windows executables that import system DLLs only (no C++, GCC or thread runtime);
# and cmake --install's bin/. Exits 1 when any check fails.
#
#   tests/check_packages.sh
#
# Configures and builds the release and windows presets (build/release, build/windows) as needed.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$source_dir"

version=$(sed -n 's/^project(sqlxref VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
if [[ -z $version ]]; then
  echo "check_packages.sh: no VERSION in CMakeLists.txt's project()" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "check_packages.sh: $*"
  status=1
}

# The files a package must hold, one a line, sorted: top directory, documents, executables.
expected_entries() {
  local top=$1 build=$2 suffix=$3
  {
    echo "$top/README.md"
    echo "$top/GETTING-STARTED.txt"
    echo "$top/bin/sqlxref$suffix"
    if [[ -f $build/sqlxdeps$suffix ]]; then echo "$top/bin/sqlxdeps$suffix"; fi
  } | LC_ALL=C sort
}

# The archive's file entries (directories left out), sorted.
compare_entries() {
  local package=$1 listed=$2 expected=$3
  if ! diff <(grep -v '/$' "$listed" | LC_ALL=C sort) "$expected" >"$work/entries.diff"; then
    fail "$package holds other files than expected (< holds, > expected):"
    cat "$work/entries.diff"
  fi
}

# The unpacked documents are the repository's own.
compare_documents() {
  local package=$1 unpacked=$2
  cmp -s "$unpacked/README.md" README.md || fail "$package: README.md differs from the repository's"
  cmp -s "$unpacked/GETTING-STARTED.txt" docs/GETTING-STARTED.txt ||
    fail "$package: GETTING-STARTED.txt differs from docs/GETTING-STARTED.txt"
}

echo "check_packages.sh: the Linux package"
cmake --preset release >/dev/null
cmake --build --preset release --target package >/dev/null
linux_top=sqlxref-$version-linux-x86_64
linux_package=build/release/$linux_top.tar.gz
if [[ ! -f $linux_package ]]; then
  fail "$linux_package was not made"
else
  tar -tzf "$linux_package" >"$work/linux.list"
  expected_entries "$linux_top" build/release "" >"$work/linux.expected"
  compare_entries "$linux_package" "$work/linux.list" "$work/linux.expected"
  mkdir "$work/linux"
  tar -xzf "$linux_package" -C "$work/linux"
  compare_documents "$linux_package" "$work/linux/$linux_top"
  # Run from the unpacked tree, away from the build.
  help_status=0
  (cd "$work" && "$work/linux/$linux_top/bin/sqlxref" --help >"$work/help.out" 2>"$work/help.err") || help_status=$?
  if [[ $help_status != 0 || $(head -n 1 "$work/help.out") != "sqlxref usage options:" || -s $work/help.err ]]; then
    fail "$linux_package: bin/sqlxref --help gave status $help_status and:"
    cat "$work/help.out" "$work/help.err"
  fi
fi

echo "check_packages.sh: cmake --install"
cmake --install build/release --prefix "$work/installed" >/dev/null
for executable in $(cd build/release && ls sqlxref sqlxdeps 2>/dev/null); do
  [[ -x $work/installed/bin/$executable ]] || fail "cmake --install put no bin/$executable"
done

echo "check_packages.sh: the Windows package"
cmake --preset windows >/dev/null
cmake --build --preset windows --target package >/dev/null
windows_top=sqlxref-$version-windows-x86_64
windows_package=build/windows/$windows_top.zip
if [[ ! -f $windows_package ]]; then
  fail "$windows_package was not made"
else
  unzip -Z1 "$windows_package" >"$work/windows.list"
  expected_entries "$windows_top" build/windows .exe >"$work/windows.expected"
  compare_entries "$windows_package" "$work/windows.list" "$work/windows.expected"
  mkdir "$work/windows"
  unzip -q "$windows_package" -d "$work/windows"
  compare_documents "$windows_package" "$work/windows/$windows_top"
  # Static executables import only what every 64-bit Windows has.
  system_dlls='^(kernel32|msvcrt|ucrtbase|user32|shell32|advapi32|ws2_32|ntdll|bcrypt|ole32|api-ms-win-.*)\.dll$'
  for exe in "$work/windows/$windows_top"/bin/*.exe; do
    name=${exe#"$work/windows/"}
    x86_64-w64-mingw32-objdump -f "$exe" | grep -q 'file format pei-x86-64' || fail "$name is no 64-bit Windows executable"
    x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' >"$work/imports"
    grep -qix 'kernel32.dll' "$work/imports" || fail "$name: no imports read (none of KERNEL32.dll)"
    while read -r dll; do
      [[ ${dll,,} =~ $system_dlls ]] || fail "$name imports $dll, which a bare Windows lacks"
    done <"$work/imports"
  done
fi

if [[ $status == 0 ]]; then
  echo "check_packages.sh: $linux_package and $windows_package hold what they should"
fi
exit $status
