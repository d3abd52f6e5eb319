#!/usr/bin/env bash
# Runs one Windows test program under wine for ctest (CMAKE_CROSSCOMPILING_EMULATOR). The QtTest
# output goes to a file, since the standard output does not come back through wine reliably, and
# is printed afterwards; the wine server is stopped after each program, or ctest waits on its pipe
# for ever. The wine prefix is the build folder's own (beside bin/).
set -u
exe=$1
shift
build=$(cd "$(dirname "$exe")/.." && pwd)
export WINEPREFIX=${VARNO_WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine keeps the QT_ variables (QT_QPA_PLATFORM of the tests) for itself; a Windows program gets
# them when they are spelled WINEQT_.
while IFS='=' read -r name value; do
    export "WINE$name=$value"
done < <(env | grep '^QT_')
if [ ! -d "$WINEPREFIX" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
out=$(mktemp "${TMPDIR:-/tmp}/varno-test-XXXXXX.txt")
timeout "${VARNO_WINE_TIMEOUT:-280}" wine "$exe" "$@" -o "$out,txt" >/dev/null 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
wineserver -k 2>/dev/null
exit $rc
