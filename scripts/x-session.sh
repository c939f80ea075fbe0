# Starts a private X server with a tray host for tests, unless one is given; sourced by test.sh and
# bench.sh. start_x_session [openbox] also runs the stock openbox window manager on it.
X_SESSION_PIDS=()

start_x_session() {
    local wm="${1:-}"
    if [[ -n "${POINTREL_USE_DISPLAY:-}" ]]; then
        export DISPLAY="$POINTREL_USE_DISPLAY"
        return
    fi
    local n=90
    while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    X_SESSION_PIDS+=($!)
    # At once: a session that fails half way (openbox not starting) leaves nothing running.
    trap stop_x_session EXIT
    export DISPLAY=":$n"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    if [[ -z "${DBUS_PID:-}" ]]; then
        # A session bus, so that the end-to-end tests can read the windows through the accessibility bus.
        eval "$(dbus-launch --sh-syntax)"
        export DBUS_SESSION_BUS_ADDRESS
        DBUS_PID="$DBUS_SESSION_BUS_PID"
    fi
    if [[ "$wm" == openbox ]]; then
        openbox --sm-disable >/dev/null 2>&1 &
        X_SESSION_PIDS+=($!)
        # Ready once it owns the window-manager selection of screen 0 (up to 30 s on a loaded machine).
        for _ in $(seq 300); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            sleep 0.1
        done
        # A round meant to run under openbox must not pass without it.
        if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            echo "openbox did not start on $DISPLAY" >&2
            return 1
        fi
        export POINTREL_E2E_WM=openbox
    else
        unset POINTREL_E2E_WM
    fi
    trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
    X_SESSION_PIDS+=($!)
}

stop_x_session() {
    local pid
    for pid in "${X_SESSION_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    X_SESSION_PIDS=()
    if [[ -n "${DBUS_PID:-}" ]]; then
        # The accessibility bus launcher was started by this session bus; it ends with its bus.
        pkill -P "$DBUS_PID" 2>/dev/null || true
        kill "$DBUS_PID" 2>/dev/null || true
        DBUS_PID=
    fi
}
