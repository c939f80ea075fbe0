#!/usr/bin/env bash
# Builds Pointrel for 64-bit Windows on Debian: the cross Qt (once per machine, cached), Pointrel.exe
# with its tests, then what a Windows user downloads: the portable zip and the per-user installer.
#   bash scripts/windows/build.sh
# Output in build-windows/ (POINTREL_WIN_BUILD): bin/Pointrel.exe, dist/Pointrel/ (the program's
# folder as installed), Pointrel-VERSION-win64.zip and Pointrel-VERSION-win64-setup.exe.
#   POINTREL_WIN_TESTS=OFF   builds the program only
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${POINTREL_WIN_BUILD:-$repo/build-windows}
qt=$(bash "$here/build-cross-qt.sh" | tail -n1)
export POINTREL_QT_PREFIX=$qt

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPOINTREL_WERROR="${POINTREL_WERROR:-OFF}" -DPOINTREL_TESTS="${POINTREL_WIN_TESTS:-ON}" \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$qt/mingw64-posix.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine-run.sh" >/dev/null
cmake --build "$build" -j"${POINTREL_JOBS:-$(nproc)}"

# The program's folder: the executable, a fresh database, the Qt DLLs (LGPL: beside the program, so
# they can be replaced), the mingw runtime and the plugins the program loads.
version=$(sed -n 's/^project(Pointrel VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
dist="$build/dist/Pointrel"
rm -rf "$build/dist" && mkdir -p "$dist"/{platforms,sqldrivers,styles,imageformats}
cp "$build/bin/Pointrel.exe" "$dist/"
cp "$build/fresh/Empty_data.mdb" "$dist/"
cp -r "$build/bin/qt.conf" "$build/bin/translations" "$dist/"
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Sql; do cp "$qt/bin/$dll.dll" "$dist/"; done
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$dist/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$dist/platforms/"
cp "$qt/plugins/sqldrivers/qsqlite.dll" "$dist/sqldrivers/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dist/styles/"
cp "$qt/plugins/imageformats/qico.dll" "$dist/imageformats/"
x86_64-w64-mingw32-strip "$dist"/*.dll "$dist"/*/*.dll "$dist/Pointrel.exe"

zip_file="$build/Pointrel-$version-win64.zip"
rm -f "$zip_file"
(cd "$build/dist" && zip -qr -X "$zip_file" Pointrel)
makensis -V2 -DVERSION="$version" -DSOURCE="$dist" -DICON="$repo/res/windows/Pointrel.ico" \
    -DOUTFILE="$build/Pointrel-$version-win64-setup.exe" "$here/installer.nsi"
ls -l "$zip_file" "$build/Pointrel-$version-win64-setup.exe"
