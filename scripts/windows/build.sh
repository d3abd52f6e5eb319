#!/usr/bin/env bash
# Builds the Windows program from this checkout: dist/VARNO-<version>-win64.zip.
#
#   scripts/windows/build.sh            Qt for Windows (once), VARNO, the zip
#   scripts/windows/build.sh --qt-only  only Qt for Windows
#   scripts/windows/build.sh --fetch    only the packages and Qt's source (what needs apt), so that
#                                       --qt-only can then run beside other work
#   scripts/windows/build.sh --tests    also the test programs (run them with scripts/windows/test.sh),
#                                       and the local server for the Linux host in build/, which the
#                                       send test under wine starts
#
# Qt for Windows is built once from Debian's qt6-base source with Debian's mingw-w64 compilers and
# kept outside the checkout, in $VARNO_WIN_CACHE (default /var/cache/varno-win), in a folder named
# after the qt6-base and mingw-w64 versions; later runs reuse it. The first build takes about 17
# minutes on two free cores.
set -euo pipefail

qt_only=0
fetch_only=0
with_tests=0
for a in "$@"; do
    case $a in
    --qt-only) qt_only=1 ;;
    --fetch) fetch_only=1 ;;
    --tests) with_tests=1 ;;
    *) echo "uso: $0 [--qt-only | --fetch] [--tests]" >&2; exit 2 ;;
    esac
done

HERE=$(cd "$(dirname "$0")" && pwd)
# The Linux set-up installs the packages of the host build; the Windows build adds its own.
source "$HERE/../setup.sh" \
    dpkg-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    qt6-base-dev-tools qt6-translations-l10n perl wine64 wine zip zstd \
    fonts-dejavu-core fonts-dejavu-extra fonts-wine openssl
varno_install_packages

ROOT=$VARNO_ROOT
CACHE=${VARNO_WIN_CACHE:-/var/cache/varno-win}
WBUILD=${VARNO_WIN_BUILD:-$ROOT/build-win}
MINGW=x86_64-w64-mingw32
JOBS=${VARNO_WIN_JOBS:-2}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
mingw_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
key="qt6-base_${qt_version}__mingw_${mingw_version}"
key=${key//[^A-Za-z0-9._-]/_}
QT=$CACHE/$key/qt

WORK=$CACHE/$key/work

fetch_qt_source() {
    # The host tools (moc, rcc, uic) are the host Qt's, so the source is the same version.
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
        echo "Adding the Debian source archive to apt"
        as_root tee /etc/apt/sources.list.d/varno-deb-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
        as_root apt-get update -qq
    fi
    # A source already unpacked (a build stopped half way goes on where it stopped) is kept.
    if [ -z "$(find "$WORK" -maxdepth 1 -type d -name 'qt6-base-*' 2>/dev/null | head -n1)" ]; then
        rm -rf "$WORK"
        mkdir -p "$WORK"
        (cd "$WORK" && apt-get source -qq "qt6-base=$qt_version" >/dev/null)
    fi
}

build_qt() {
    local work=$WORK
    fetch_qt_source
    local src
    src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
    cp "$HERE/mingw64.cmake" "$CACHE/$key/mingw64.cmake"
    local t0=$SECONDS
    [ -f "$work/build/build.ninja" ] || cmake -S "$src" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$CACHE/$key/mingw64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$QT" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF \
        -DFEATURE_tabletevent=OFF \
        -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_concurrent=OFF \
        -DFEATURE_icu=OFF -DFEATURE_openssl=OFF -DFEATURE_zstd=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
        -DFEATURE_system_doubleconversion=OFF \
        -DFEATURE_jpeg=ON -DFEATURE_gif=ON -DFEATURE_ico=ON -DFEATURE_png=ON \
        -DFEATURE_printsupport=ON -DFEATURE_network=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON \
        -DFEATURE_schannel=ON
    nice -n "${VARNO_WIN_NICE:-5}" cmake --build "$work/build" --parallel "$JOBS"
    cmake --install "$work/build" >/dev/null
    touch "$CACHE/$key/complete"
    rm -rf "$work"
    echo "Qt for Windows built in $(((SECONDS - t0) / 60)) minutes: $QT"
}

# The cache lies outside the checkout, where a user may not write without the administrator.
if ! mkdir -p "$CACHE" 2>/dev/null || [ ! -w "$CACHE" ]; then
    as_root mkdir -p "$CACHE"
    as_root chown "$(id -u):$(id -g)" "$CACHE"
fi
(
    # One build of a given Qt at a time; a second run waits and then reuses it.
    flock 9
    if [ "$fetch_only" -eq 1 ]; then
        [ -e "$CACHE/$key/complete" ] || fetch_qt_source
    elif [ ! -e "$CACHE/$key/complete" ]; then
        build_qt
    else
        echo "Qt for Windows: $QT"
    fi
) 9>"$CACHE/$key.lock"
[ "$qt_only" -eq 1 ] || [ "$fetch_only" -eq 1 ] && exit 0

# VARNO for Windows, with the test programs when asked.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT} CCACHE_DIR=${CCACHE_DIR:-$CACHE/ccache}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The send test talks to the local server, which is built for the Linux host only: the test program
# under wine starts the host build's one (build/, as ./test.sh makes it) by its path.
host_server=()
if [ "$with_tests" -eq 1 ]; then
    [ -f "$VARNO_BUILD/build.ninja" ] ||
        cmake -S "$ROOT" -B "$VARNO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$VARNO_BUILD" --parallel "$JOBS" --target varno-server
    host_server=(-DVARNO_HOST_SERVER="$VARNO_BUILD/bin/varno-server")
fi
cmake -S "$ROOT" -B "$WBUILD" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$HERE/mingw64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$QT" -DCMAKE_FIND_ROOT_PATH="$QT" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DVARNO_BUILD_BENCH=OFF $([ "$with_tests" -eq 1 ] && echo -DVARNO_BUILD_TESTS=ON) \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$HERE/wine-run.sh" "${host_server[@]}" >/dev/null
# Without --tests only the two programs are built; a folder configured with the tests keeps them.
if [ "$with_tests" -eq 1 ]; then
    cmake --build "$WBUILD" --parallel "$JOBS"
else
    cmake --build "$WBUILD" --parallel "$JOBS" --target varno varnotool
fi

# What the programs need beside them: the Qt libraries and plugins and the compiler's run-time.
BIN=$WBUILD/bin
GCCDIR=$(dirname "$("$MINGW-g++-posix" -print-libgcc-file-name)")
runtime=(
    "$QT/bin/Qt6Core.dll" "$QT/bin/Qt6Gui.dll" "$QT/bin/Qt6Widgets.dll" "$QT/bin/Qt6Network.dll"
    "$QT/bin/Qt6PrintSupport.dll"
    "$GCCDIR/libgcc_s_seh-1.dll" "$GCCDIR/libstdc++-6.dll" "/usr/$MINGW/lib/libwinpthread-1.dll"
)
plugins=(platforms/qwindows.dll imageformats/qgif.dll imageformats/qico.dll imageformats/qjpeg.dll
    styles/qwindowsvistastyle.dll tls/qschannelbackend.dll)
cp -u "${runtime[@]}" "$BIN/"
for p in "${plugins[@]}" platforms/qoffscreen.dll; do
    mkdir -p "$BIN/$(dirname "$p")"
    cp -u "$QT/plugins/$p" "$BIN/$p"
done
# Qt's own texts in Italian (dialogs, buttons), from the host's translations of the same version.
mkdir -p "$BIN/translations"
cp -u /usr/share/qt6/translations/qtbase_it.qm "$BIN/translations/"
# The tests also need the test library and run offscreen.
[ "$with_tests" -eq 1 ] && cp -u "$QT/bin/Qt6Test.dll" "$BIN/"

# The zip: one folder VARNO with the programs, their libraries, the two form folders, the font
# licences and the instructions.
version=$(sed -n 's/^project(VARNO VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
stage=$WBUILD/zip/VARNO
rm -rf "$WBUILD/zip"
mkdir -p "$stage/DaInviare" "$stage/Inviati" "$stage/Licenze"
cp "$BIN/varno.exe" "$BIN/varnotool.exe" "${runtime[@]}" "$stage/"
cp -r "$BIN/translations" "$stage/"
for p in "${plugins[@]}"; do
    mkdir -p "$stage/$(dirname "$p")"
    cp "$QT/plugins/$p" "$stage/$p"
done
"$MINGW-strip" --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll
cp "$HERE/LEGGIMI.txt" "$stage/LEGGIMI.txt"
# The licences of what the zip carries: the two font families inside the program, Qt and the
# compiler's run-time libraries beside it.
cp /usr/share/doc/fonts-dejavu-core/copyright "$stage/Licenze/DejaVu.txt"
cat /usr/share/doc/fonts-wine/copyright /usr/share/common-licenses/LGPL-2.1 >"$stage/Licenze/Tahoma-Wine.txt"
cat /usr/share/doc/libqt6core6/copyright /usr/share/common-licenses/LGPL-3 >"$stage/Licenze/Qt.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/Licenze/GCC-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/Licenze/mingw-w64.txt"
sed -i 's/$/\r/' "$stage"/Licenze/*.txt
mkdir -p "$ROOT/dist"
zipfile=$ROOT/dist/VARNO-$version-win64.zip
rm -f "$zipfile"
(cd "$WBUILD/zip" && zip -qr9 "$zipfile" VARNO)
echo "Windows zip: $zipfile ($(du -h "$zipfile" | cut -f1))"
