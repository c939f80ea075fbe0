#!/usr/bin/env bash
# Builds and runs the benchmarks; they print their figures.
source "$(dirname "$0")/common.sh"
source "$ROOT/scripts/x-session.sh"
install_packages
POINTREL_BUILD_TYPE=Release build
start_x_session
"$BUILD/bench/bench_step_list"
"$BUILD/bench/bench_desktop"
