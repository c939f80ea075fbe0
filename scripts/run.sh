#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pointrel (on this desktop, or under xvfb-run).
source "$(dirname "$0")/common.sh"
install_packages
build
if [[ -z "${DISPLAY:-}" ]]; then
    echo "No DISPLAY: starting Pointrel under xvfb-run."
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$BUILD/bin/Pointrel"
fi
exec "$BUILD/bin/Pointrel"
