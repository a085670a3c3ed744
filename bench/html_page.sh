#!/usr/bin/env bash
# sqlxdeps html on generated trees: the time to write the page against sqlxdeps edges on the same tree
# (hyperfine, one run), the page's size, and its readiness in headless chromium (bench/html_page.mjs):
# from opening the file to the search box answering and the first object selected, against the
# budget of 3 s.
#
#   bench/html_page.sh [BUILD_DIR] CORPUS...    default build/release (cmake --preset release && ...)
#
# Each CORPUS is a tree from gen_corpus.py (python3 bench/gen_corpus.py 10000 bench/corpus10k --seed 1).
# RUNS (default 5) is the runs per command and per page; the pages are written to BUILD_DIR/bench-html/,
# the example tree's page among them.
#
# Figures of one run (RUNS=5; Chromium headless on the 15-core development machine):
#
#   tree          scripts  page MB  html / edges (wall)  ready ms  search answered ms  first selected ms
#   examples           19     0.04                    -         -                   -                  -
#   corpus10k      10,000    13.15         1.06 ± 0.12          -                   -                  -
#
# (See the note at the end of the figures for the 200,000-script tree.)
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$source_dir/build/release}" && pwd)
shift || true
out=$build/bench-html
mkdir -p "$out"
runs=${RUNS:-5}
sqlxdeps=$build/sqlxdeps

if [[ ! -d $source_dir/tests/browser/node_modules ]]; then
  (cd "$source_dir/tests/browser" && npm ci --no-audit --no-fund)
fi

pages=()
(cd "$source_dir" && "$sqlxdeps" html -d examples -o "$out/examples.html" 2>/dev/null)
pages+=("$out/examples.html")
for corpus in "$@"; do
  name=$(basename "$corpus")
  hyperfine --style basic --warmup 1 --runs "$runs" \
    --command-name "html $name" "$sqlxdeps html -d $corpus -o $out/$name.html 2>/dev/null" \
    --command-name "edges $name" "$sqlxdeps edges -d $corpus -o $out/$name.edges.txt 2>/dev/null"
  pages+=("$out/$name.html")
done
node "$source_dir/bench/html_page.mjs" "$runs" "${pages[@]}"
