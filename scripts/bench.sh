#!/usr/bin/env bash
# Builds and runs the benchmarks; they print their figures.
source "$(dirname "$0")/common.sh"
source "$ROOT/scripts/x-session.sh"
install_packages test
POINTREL_BUILD_TYPE=Release build
start_x_session
"$BUILD/bench/bench_step_list"
"$BUILD/bench/bench_desktop"
"$BUILD/bench/bench_click_delivery"
"$BUILD/bench/bench_large_list"
start_x_session openbox
"$BUILD/bench/bench_click_delivery"
# The same pass on headless sway, through the compositor's virtual pointer.
if [[ -x "$BUILD/bench/bench_wayland_clicks" ]]; then
    bash "$ROOT/tests/wayland/run-on-wayland.sh" --stage "$BUILD/bin/Pointrel" --stage "$BUILD/fresh/Empty_data.mdb" \
        --stage "$BUILD/tests/wayland_target" --stage "$ROOT/tests/wayland/gtk_target.py" \
        -- "$BUILD/bench/bench_wayland_clicks"
    # KDE Plasma's compositor, through its fake input.
    if command -v kwin_wayland >/dev/null; then
        bash "$ROOT/tests/wayland/run-on-wayland.sh" --compositor kwin --stage "$BUILD/bin/Pointrel" \
            --stage "$BUILD/fresh/Empty_data.mdb" --stage "$BUILD/tests/wayland_target" -- "$BUILD/bench/bench_wayland_clicks"
    fi
    # And on headless mutter (GNOME), through the remote-desktop portal.
    bash "$ROOT/tests/wayland/run-on-wayland.sh" --compositor mutter --stage "$BUILD/bin/Pointrel" \
        --stage "$BUILD/fresh/Empty_data.mdb" --stage "$BUILD/tests/wayland_target" \
        --stage "$ROOT/tests/wayland/a11y_answer.py" -- "$BUILD/bench/bench_wayland_clicks"
fi
