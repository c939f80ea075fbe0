#!/usr/bin/env bash
# Builds Qt's base module (Core, Gui, Widgets, Sql with SQLite, Test) for 64-bit Windows with mingw-w64
# from Debian's own source packages, once per machine: the result is cached outside the clone, under
# a folder keyed by the Qt version and a hash of this recipe and its toolchain file, so a later run (a
# developer's, CI's in a fresh clone) finds it. 1,026 build steps; measured here without a compiler
# cache: 3 min 19 s at 8 jobs, 18 CPU-minutes of user time; 67 MB installed.
#
# Usage: build-cross-qt.sh [--print-prefix]
#   POINTREL_QT_CACHE   where the builds are kept (default /var/cache/pointrel)
#   POINTREL_QT_WORK    the scratch folder for sources and objects (default: a temporary one)
# Prints the prefix on its last line. Installing packages and the deb-src entry needs root; without
# root the packages of packages.txt must be there already.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
qt_version=6.4.2
toolchain_source="$here/mingw64-posix.cmake"
cache=${POINTREL_QT_CACHE:-/var/cache/pointrel}
# Comments do not change what is built: they are left out of the key.
key=$(cat "$0" "$toolchain_source" | grep -v "^[[:space:]]*#" | sha256sum | cut -c1-12)
prefix="$cache/qt-$qt_version-mingw64-$key"
# Qt's toolchain file chain-loads this one by the absolute path given at configure time: it lives in
# the prefix, so it moves with it and never points into a scratch folder.
toolchain="$prefix/mingw64-posix.cmake"
stamp="$prefix/.complete"

if [[ ${1:-} == --print-prefix ]]; then
    echo "$prefix"
    exit 0
fi
if [[ -f $stamp ]]; then
    echo "Qt for Windows found in $prefix"
    echo "$prefix"
    exit 0
fi

as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo -n "$@"; fi; }

# Source packages need a deb-src entry for the archive the machine already uses.
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            as_root tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | as_root tee /etc/apt/sources.list.d/debian-src.list >/dev/null
    fi
    as_root apt-get update -qq
fi
missing=$(grep -v '^#' "$here/packages.txt" | while read -r p; do
    [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == "install ok installed" ]] || echo "$p"; done)
if [[ -n $missing ]]; then
    # shellcheck disable=SC2086
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

work=${POINTREL_QT_WORK:-$(mktemp -d /tmp/pointrel-qt.XXXXXX)}
work=$(realpath -m "$work")
mkdir -p "$work" && cd "$work"
if ! ls -d src/qt6-base-"$qt_version"*/ >/dev/null 2>&1 || ! ls -d src/sqlite3-*/ >/dev/null 2>&1; then
    rm -rf src && mkdir src && (cd src && apt-get source -qq qt6-base sqlite3)
fi
qt=$(ls -d "$work"/src/qt6-base-"$qt_version"*/ | head -n1)
sq=$(ls -d "$work"/src/sqlite3-*/ | head -n1)
[[ -d $qt ]] || { echo "Debian's qt6-base source is not version $qt_version" >&2; exit 1; }

# 1. Debian's repack drops the bundled SQLite: make the amalgamation from Debian's sqlite3 source.
if [[ ! -f $qt/src/3rdparty/sqlite/sqlite3.c ]]; then
    rm -rf amalg && mkdir amalg && (cd amalg && "$sq/configure" --disable-tcl >/dev/null && make -s sqlite3.c)
    mkdir -p "$qt/src/3rdparty/sqlite" && cp amalg/sqlite3.c amalg/sqlite3.h "$qt/src/3rdparty/sqlite/"
fi
# 2. It drops the tablet headers the Windows platform plugin includes: Wine's LGPL copies, with the
#    two Wine-only macros spelled out.
if [[ ! -f $qt/src/3rdparty/wintab/wintab.h ]]; then
    mkdir -p "$qt/src/3rdparty/wintab"
    cp /usr/include/wine/wine/windows/pktdef.h "$qt/src/3rdparty/wintab/"
    { printf '%s\n' '#ifndef DECL_WINELIB_TYPE_AW' '# ifdef UNICODE' '#  define DECL_WINELIB_TYPE_AW(type) typedef type##W type;' \
        '# else' '#  define DECL_WINELIB_TYPE_AW(type) typedef type##A type;' '# endif' '#endif' \
        '#ifndef API' '# define API WINAPI' '#endif'
      cat /usr/include/wine/wine/windows/wintab.h; } > "$qt/src/3rdparty/wintab/wintab.h"
fi
# 3. Qt 6.4.2 links the DirectWrite font database only with direct2d on: guard its use the same way
#    (once: the changed line no longer matches).
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$qt/src/plugins/platforms/windows/qwindowsintegration.cpp"

# A half-finished earlier attempt is not a cache.
rm -rf "$prefix" && mkdir -p "$prefix"
cp "$toolchain_source" "$toolchain"
rm -rf build && mkdir build && cd build
"$qt/configure" -prefix "$prefix" -release -shared \
    -xplatform win32-g++ -qt-host-path /usr -nomake examples -nomake tests \
    -no-dbus -opengl no -no-feature-vulkan -no-feature-network -no-feature-concurrent -no-feature-xml \
    -no-feature-printsupport -no-feature-sql-odbc -no-feature-sql-psql -no-feature-sql-mysql \
    -no-feature-sql-ibase -no-feature-sql-oci -no-feature-sql-db2 -sql-sqlite -qt-sqlite \
    -no-feature-direct2d -qt-freetype -no-fontconfig -qt-harfbuzz -qt-zlib -qt-libpng -no-libjpeg \
    -qt-pcre -no-zstd -no-feature-androiddeployqt -no-feature-windeployqt \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF
cmake --build . --parallel "${POINTREL_QT_JOBS:-$(nproc)}"
cmake --install . --strip
# The plugins the program and its tests load: without them the build is no use.
for f in bin/Qt6Widgets.dll bin/Qt6Sql.dll bin/Qt6Test.dll plugins/platforms/qwindows.dll \
         plugins/platforms/qoffscreen.dll plugins/sqldrivers/qsqlite.dll; do
    [[ -f $prefix/$f ]] || { echo "missing from the build: $f" >&2; exit 1; }
done
touch "$stamp"
[[ -n ${POINTREL_QT_WORK:-} ]] || rm -rf "$work"
echo "Qt for Windows installed in $prefix"
echo "$prefix"
