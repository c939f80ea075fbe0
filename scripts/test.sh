#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: logic and storage, the window offscreen,
# and the built program end to end in a private X server, first without a window manager, then
# once more under stock openbox.
source "$(dirname "$0")/common.sh"
source "$ROOT/scripts/x-session.sh"
install_packages test
build
start_x_session
cd "$BUILD"
ctest --output-on-failure --timeout 600 "$@"
if [[ -z "${POINTREL_USE_DISPLAY:-}" ]]; then
    echo "== the end-to-end tests again, under openbox =="
    start_x_session openbox
    ctest --output-on-failure --timeout 600 -L e2e "$@"
fi
