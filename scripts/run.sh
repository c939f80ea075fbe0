#!/usr/bin/env bash
# Installs what building and running needs, builds the program alone, and starts it: on this
# desktop (X11 or Wayland), or on a virtual X server when there is no display.
POINTREL_BUILD="${POINTREL_BUILD:-$(cd "$(dirname "$0")/.." && pwd)/build-run}"
source "$(dirname "$0")/common.sh"
install_packages
build -DPOINTREL_TESTS=OFF
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    n=50
    while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
    cat <<MSG
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so nobody can see the window.
Pointrel starts all the same, on a virtual X server, display :$n, and clicks there.
  To see it:  DISPLAY=:$n import -window root pointrel.png   (ImageMagick's import; then open pointrel.png)
  To stop it: press Ctrl+C here.
To use Pointrel for real, run this command from a terminal of your desktop session.
MSG
    exec xvfb-run -n "$n" -s "-screen 0 1280x800x24" "$BUILD/bin/Pointrel"
fi
exec "$BUILD/bin/Pointrel"
