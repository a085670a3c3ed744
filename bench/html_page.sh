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
# Figures of one run each (Chromium headless on the 15-core development machine, shared with other
# work; hyperfine means, page times medians, in ms from the start of navigation):
#
#   tree                      page MB   html / edges   ready   search answered   first selected
#   examples (19 scripts)        0.04              -      45                65              122
#   corpus10k (10,000)          13.15    1.01 ± 0.11     515               564              633
#   corpus200k (200,000)       321.33    0.68 ± 0.09   11394             13242            15327
#
# At 10,000 scripts the page is ready for input in 0.21 of the 3 s budget; 237,202 edges (every
# context), 85,235 references kept as evidence before the 6 MB budget ran out. At 200,000 scripts
# (RUNS=1 in the browser) it still opens and searches, in 11 s: 9,989,495 edges in every context take
# 208 MB of the page (the corpus's generic names, Id, Name, Status, are named by nearly every script);
# peak memory of html 3.2 GB against 7.7 GB for edges (which aligns its text in memory).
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
