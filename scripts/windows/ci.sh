#!/usr/bin/env bash
# CI's Windows leg: the packages of packages.txt, the cross Qt (built when the machine's cache lacks
# it), Pointrel.exe with its tests, the unit and window tests under Wine, the installer and the zip,
# then the end-to-end test under Wine in Xvfb. Prints how long each part took.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${POINTREL_WIN_BUILD:-$repo/build-windows}
start=$SECONDS
missing=$(grep -v '^#' "$here/packages.txt" | while read -r p; do
    [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == "install ok installed" ]] || echo "$p"; done)
if [[ -n $missing ]]; then
    [[ $(id -u) -eq 0 ]] || { echo "missing packages (run as root to install them): $missing" >&2; exit 1; }
    apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi
mark=$SECONDS
bash "$here/build-cross-qt.sh" | tail -n1
echo "-- cross Qt: $((SECONDS - mark)) s"
mark=$SECONDS
POINTREL_WIN_BUILD="$build" POINTREL_WERROR=ON bash "$here/build.sh"
echo "-- Pointrel.exe, its tests, zip and installer: $((SECONDS - mark)) s"
mark=$SECONDS
# A Wine prefix of the build's own, made once before the tests, which would otherwise all wait for
# the first of them to make it.
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[[ -d $WINEPREFIX/drive_c ]] || wineboot -i >/dev/null 2>&1
POINTREL_QT_PREFIX=$(bash "$here/build-cross-qt.sh" --print-prefix) \
    ctest --test-dir "$build" --output-on-failure --timeout 600 -j"$(nproc)"
echo "-- unit and window tests under Wine: $((SECONDS - mark)) s"
mark=$SECONDS
unset WINEPREFIX
bash "$repo/tests/windows/test_wine_e2e.sh" "$build"
echo "-- end to end under Wine: $((SECONDS - mark)) s"
echo "-- the Windows leg: $((SECONDS - start)) s"
