#!/usr/bin/env bash
# The HTML page's size and readiness in headless chromium, for generated graphs of 10,000 and 200,000
# objects and for the example tree's page, against the budget of 3 s from opening to the search box
# answering and the first object selected.
#
#   bench/html_page.sh [BUILD_DIR]      default build/release (cmake --preset release && cmake --build ...)
#
# SIZES (default "10000 200000") and RUNS (default 3) choose the graphs and the runs per page; the pages
# are written to BUILD_DIR/bench-html/.
#
# Figures of one run (RUNS=5, medians; Chromium 156 headless on the 15-core development machine), in ms
# from the start of navigation:
#
#   page                     size      ready   search answered   first selected
#   example (13 objects)     0.04 MB      40                50              117
#   generated 10,000         9.98 MB     217               240              306
#   generated 200,000       97.08 MB    2037              2083             2148
#
# The generated graphs hold 137,546 edges and 274,814 references (10,000 objects), 2,844,481 and
# 5,687,997 (200,000); the evidence budget of 6 MB keeps 70,700 references in either. At 10,000 objects
# the page is ready in 0.10 of the 3 s budget, at 200,000 in 0.72 of it.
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
