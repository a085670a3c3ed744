#!/usr/bin/env bash
# The HTML page's size and readiness in headless chromium, for generated graphs of 10,000 and 200,000
# objects and for the example tree's page, against the budget of 3 s from opening to the search box
# answering and the first object selected.
#
#   bench/html_page.sh [BUILD_DIR]      default build/release (cmake --preset release && cmake --build ...)
#
# SIZES (default "10000 200000") and RUNS (default 3) choose the graphs and the runs per page; the pages
# are written to BUILD_DIR/bench-html/.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$source_dir/build/release}" && pwd)
out=$build/bench-html
mkdir -p "$out"

if [[ ! -d $source_dir/tests/browser/node_modules ]]; then
  (cd "$source_dir/tests/browser" && npm ci --no-audit --no-fund)
fi

pages=()
"$build/html_fixture_page" example "$source_dir/examples" "$out/example.html"
pages+=("$out/example.html")
for size in ${SIZES:-10000 200000}; do
  start=$(date +%s%N)
  "$build/html_fixture_page" generated "$size" "$out/generated-$size.html"
  end=$(date +%s%N)
  echo "generated-$size.html: graph made and page written in $(( (end - start) / 1000000 )) ms"
  pages+=("$out/generated-$size.html")
done
node "$source_dir/bench/html_page.mjs" "${RUNS:-3}" "${pages[@]}"
