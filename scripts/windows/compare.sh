#!/usr/bin/env bash
# Runs varnotool of the Linux build and varnotool.exe of the Windows build (under wine) on the same
# forms and compares what they write: to-xml, from-xml, new, check, export (CSV) byte for byte,
# pdf by its text and page count (and says whether the bytes are the same). Prints one line per
# comparison and a summary; exits non-zero when anything that should match does not.
#
#   scripts/windows/compare.sh          needs build/ (Linux) and build-win/ (scripts/windows/build.sh)
#
# VARNO_BUILD and VARNO_WIN_BUILD name other build folders; the forms are made in a temporary folder
# (kept with VARNO_COMPARE_KEEP=1). pdftotext and pdfinfo (poppler-utils) read the PDF files.
set -uo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
LIN=${VARNO_BUILD:-$ROOT/build}/bin/varnotool
WBUILD=${VARNO_WIN_BUILD:-$ROOT/build-win}
WIN=$WBUILD/bin/varnotool.exe
for f in "$LIN" "$WIN"; do
    [ -x "$f" ] || [ -f "$f" ] || { echo "missing: $f" >&2; exit 2; }
done
command -v pdftotext >/dev/null || { echo "pdftotext (poppler-utils) is needed" >&2; exit 2; }

export WINEPREFIX=${VARNO_WINEPREFIX:-$WBUILD/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -d "$WINEPREFIX" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
# One wine server for every run of the script, stopped at the end.
wineserver -p
trap 'wineserver -k 2>/dev/null; [ "${VARNO_COMPARE_KEEP:-0}" = 1 ] || rm -rf "$W"' EXIT

W=$(mktemp -d "${TMPDIR:-/tmp}/varno-compare-XXXXXX")
mkdir -p "$W/forme" "$W/lin" "$W/win"
[ "${VARNO_COMPARE_KEEP:-0}" = 1 ] && echo "work folder: $W"

# The forms: the sample packets of the tests, binary and XML, and variants of the full one with
# accented texts and the euro sign, a long memo over many lines, and two real pictures.
CORPUS=$ROOT/tests/fuzz/corpus
cp "$CORPUS/binary/fullform.VARNO" "$CORPUS/binary/newform.VARNO" "$W/forme/"
cp "$CORPUS/binary/example82.bin" "$W/forme/example82.VARNO"
cp "$CORPUS/xml/fullform.xml" "$CORPUS/xml/newform.xml" "$CORPUS/xml/example.xml" "$W/"
python3 - "$CORPUS/xml/fullform.xml" "$W" "$ROOT/docs/pictures" <<'PY'
import base64, re, sys
src, out, pics = sys.argv[1:4]
xml = open(src, encoding='latin-1').read()
def attr(x, name, value):
    return re.sub(r'( %s=)"[^"]*"' % name, lambda m: m.group(1) + '"' + value + '"', x, count=1)
v = attr(xml, 'S1_Comune', "Perch&#232; 5 &#8364; d&apos;affitto")
v = attr(v, 'S1_Provincia', "L&apos;Aquila")
v = attr(v, 'S1_Localita', "Onna &lt;frazione&gt; &amp; dintorni")
open(out + '/testi.xml', 'w', encoding='latin-1').write(v)
memo = '&#013;&#010;'.join('riga %d: lesione &quot;a croce&quot; sul lato %s' % (i, 'nord' if i % 2 else 'sud')
                           for i in range(400))
open(out + '/memo.xml', 'w', encoding='latin-1').write(attr(xml, 'S9_Annotazioni', memo))
b64 = lambda p: base64.b64encode(open(pics + '/' + p, 'rb').read()).decode()
v = attr(xml, 'S9_Foto', b64('riepilogo.png'))
v = attr(v, 'S1_FotocopiaAggregato', b64('wine.png'))
open(out + '/foto.xml', 'w', encoding='latin-1').write(v)
PY
# Both programs run in the work folder with relative names, so that the file names they report match.
lin() { (cd "$W" && "$LIN" "$@"); }
win() { (cd "$W" && wine "$WIN" "$@" </dev/null); }

status=0
same=0
different=0
result() { # NAME FILE-A FILE-B
    if cmp -s "$2" "$3"; then
        printf '%-44s same bytes (%s bytes)\n' "$1" "$(stat -c %s "$2")"
        same=$((same + 1))
    else
        printf '%-44s DIFFERENT: %s %s\n' "$1" "$2" "$3"
        different=$((different + 1))
        status=1
    fi
}

# from-xml: the XML forms written as binary ones; they join the forms compared below.
for x in fullform newform example testi memo foto; do
    lin from-xml "$x.xml" "lin/$x.VARNO" 2>"$W/lin/$x.fx.err"
    win from-xml "$x.xml" "win/$x.VARNO" 2>"$W/win/$x.fx.err"
    result "from-xml $x.xml" "$W/lin/$x.VARNO" "$W/win/$x.VARNO"
    cp "$W/lin/$x.VARNO" "$W/forme/x_$x.VARNO"
done

# new, with and without a date of its own (the default date is today on both).
for d in 2009-04-06 1999-12-31; do
    lin new "lin/new-$d.VARNO" --date "$d"
    win new "win/new-$d.VARNO" --date "$d"
    result "new --date $d" "$W/lin/new-$d.VARNO" "$W/win/new-$d.VARNO"
    cp "$W/lin/new-$d.VARNO" "$W/forme/new-$d.VARNO"
done

# Two forms that do not load, for check and export.
head -c 4000 "$W/forme/x_foto.VARNO" >"$W/forme/troncata.VARNO"
: >"$W/forme/vuota.VARNO"

# to-xml of each form, on standard output.
for f in "$W"/forme/*.VARNO; do
    n=$(basename "$f")
    lin to-xml "forme/$n" >"$W/lin/$n.xml" 2>"$W/lin/$n.xml.err"
    win to-xml "forme/$n" >"$W/win/$n.xml" 2>"$W/win/$n.xml.err"
    result "to-xml $n" "$W/lin/$n.xml" "$W/win/$n.xml"
    result "to-xml $n (standard error)" "$W/lin/$n.xml.err" "$W/win/$n.xml.err"
done

# check of every form at once: standard output and exit status.
forms=()
for f in "$W"/forme/*.VARNO; do forms+=("forme/$(basename "$f")"); done
lin check "${forms[@]}" >"$W/lin/check.txt"
echo "status $?" >>"$W/lin/check.txt"
win check "${forms[@]}" >"$W/win/check.txt"
echo "status $?" >>"$W/win/check.txt"
result "check (${#forms[@]} forms)" "$W/lin/check.txt" "$W/win/check.txt"

# export of the folder to a file and to standard output; the forms that do not load are named on
# standard error.
lin export --out lin/schede.csv forme 2>"$W/lin/export.err"
win export --out win/schede.csv forme 2>"$W/win/export.err"
result "export --out (CSV)" "$W/lin/schede.csv" "$W/win/schede.csv"
result "export (standard error)" "$W/lin/export.err" "$W/win/export.err"
lin export --separator , forme >"$W/lin/schede-out.csv" 2>/dev/null
win export --separator , forme >"$W/win/schede-out.csv" 2>/dev/null
result "export --separator , (standard output)" "$W/lin/schede-out.csv" "$W/win/schede-out.csv"

# The pages of two PDF files rendered by pdftoppm are the same pixels.
same_pixels() {
    local a=$W/ppm-a b=$W/ppm-b
    rm -rf "$a" "$b"
    mkdir -p "$a" "$b"
    pdftoppm -r 60 "$1" "$a/p" && pdftoppm -r 60 "$2" "$b/p" && diff -rq "$a" "$b" >/dev/null
}

# pdf of each form that loads: text, pages and the rendered pages must match; the bytes are
# reported.
pdf_same=0
pdf_bytes_same=0
pdf_size_same=0
pdf_count=0
for f in "$W"/forme/*.VARNO; do
    n=$(basename "$f" .VARNO)
    case $n in troncata | vuota) continue ;; esac
    lin pdf "forme/$n.VARNO" --out "lin/$n.pdf" 2>/dev/null
    win pdf "forme/$n.VARNO" --out "win/$n.pdf" 2>/dev/null
    pdf_count=$((pdf_count + 1))
    pl=$(pdfinfo "$W/lin/$n.pdf" 2>/dev/null | sed -n 's/^Pages: *//p')
    pw=$(pdfinfo "$W/win/$n.pdf" 2>/dev/null | sed -n 's/^Pages: *//p')
    if [ -n "$pl" ] && [ "$pl" = "$pw" ] &&
        cmp -s <(pdftotext -enc UTF-8 "$W/lin/$n.pdf" -) <(pdftotext -enc UTF-8 "$W/win/$n.pdf" -) &&
        same_pixels "$W/lin/$n.pdf" "$W/win/$n.pdf"; then
        pdf_same=$((pdf_same + 1))
        # Qt stamps the creation time and writes the embedded fonts in the order of a hash table
        # (seeded anew by each run, so two runs on one system differ too): the bytes may differ
        # where the text, the pages and their pixels do not.
        bytes="bytes differ, other size"
        if cmp -s "$W/lin/$n.pdf" "$W/win/$n.pdf"; then
            bytes="same bytes"
            pdf_bytes_same=$((pdf_bytes_same + 1))
        elif [ "$(stat -c %s "$W/lin/$n.pdf")" = "$(stat -c %s "$W/win/$n.pdf")" ]; then
            bytes="bytes differ, same size"
            pdf_size_same=$((pdf_size_same + 1))
        fi
        printf '%-44s same text and pixels, %s pages; %s\n' "pdf $n.VARNO" "$pl" "$bytes"
    else
        printf '%-44s DIFFERENT text, pages or pixels (%s / %s pages)\n' "pdf $n.VARNO" "${pl:-?}" "${pw:-?}"
        status=1
    fi
done

echo
echo "byte comparisons: $same same, $different different"
echo "pdf: $pdf_same of $pdf_count with the same text, pages and pixels; $pdf_bytes_same with the same bytes," \
    "$pdf_size_same more of the same size (creation time and font order differ)"
exit $status
