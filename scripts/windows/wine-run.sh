#!/usr/bin/env bash
# Runs a cross-built program under Wine with the Qt DLLs, the mingw runtime and the Qt plugins found:
# CMake's emulator for the tests and the build's own tools. Wine makes the prefix on first use,
# without network (no Mono, no Gecko); make it first (wineboot -i) when many programs start at once.
#   POINTREL_QT_PREFIX  the cross Qt (build-cross-qt.sh --print-prefix)
#   WINEPREFIX          default: ~/.cache/pointrel/wine
set -euo pipefail
qt=${POINTREL_QT_PREFIX:-$(bash "$(dirname "$0")/build-cross-qt.sh" --print-prefix)}
export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/pointrel/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="$(winepath -w "$qt/bin" 2>/dev/null);$(winepath -w "$runtime" 2>/dev/null);$(winepath -w "$pthread" 2>/dev/null)"
# The toolkit's variables reach the program as they are set here.
export QT_PLUGIN_PATH="$(winepath -w "$qt/plugins" 2>/dev/null)"
# The offscreen platform (the window tests) reads fonts from a folder of its own: the Chinese one.
export QT_QPA_FONTDIR=${QT_QPA_FONTDIR:-$(winepath -w /usr/share/fonts/truetype/wqy 2>/dev/null)}
# Wine keeps the host's QT_* variables from Windows programs and hands WINEQT_* on as QT_*.
while IFS='=' read -r name _; do
    [[ $name == QT_* ]] && export "WINE$name=${!name}"
done < <(env)
exec wine "$@"
