#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: logic and storage, the window offscreen,
# and the built program end to end in a private X server.
source "$(dirname "$0")/common.sh"
source "$ROOT/scripts/x-session.sh"
install_packages
build
start_x_session
cd "$BUILD"
ctest --output-on-failure --timeout 600 "$@"
