#!/usr/bin/env bash
# Builds VARNO for Windows with its tests and runs the whole suite under wine with ctest.
# Exits non-zero on any failure. Extra arguments go to ctest (e.g. -R tst_record).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
"$HERE/build.sh" --tests
ROOT=$(cd "$HERE/../.." && pwd)
cd "${VARNO_WIN_BUILD:-$ROOT/build-win}"
# One program at a time: each run ends by stopping the prefix's wine server.
ctest --output-on-failure -j1 "$@"
