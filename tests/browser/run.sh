#!/usr/bin/env bash
# The HTML page's browser tests: Debian's chromium (CHROMIUM, or chromium on PATH) driven by playwright-core.
#
#   tests/browser/run.sh [BUILD_DIR]      default build/release, which must hold sqlxdeps
#
# Installs playwright-core from the lock file when node_modules is missing; it downloads no browser.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)

if [[ ! -d $here/node_modules ]]; then
  (cd "$here" && npm ci --no-audit --no-fund)
fi
cd "$here"
node page_test.mjs "$build"
