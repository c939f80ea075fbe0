# Starts a private X server with a tray host for tests, unless one is given; sourced by test.sh.
start_x_session() {
    if [[ -n "${POINTREL_USE_DISPLAY:-}" ]]; then
        export DISPLAY="$POINTREL_USE_DISPLAY"
        return
    fi
    local n=90
    while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    # A session bus, so that the end-to-end tests can read the windows through the accessibility bus.
    eval "$(dbus-launch --sh-syntax)"
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_PID="$DBUS_SESSION_BUS_PID"
    trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
    TRAYER_PID=$!
    trap stop_x_session EXIT
}

stop_x_session() {
    [[ -n "${TRAYER_PID:-}" ]] && kill "$TRAYER_PID" 2>/dev/null || true
    if [[ -n "${DBUS_PID:-}" ]]; then
        # The accessibility bus launcher was started by this session bus; it ends with its bus.
        pkill -P "$DBUS_PID" 2>/dev/null || true
        kill "$DBUS_PID" 2>/dev/null || true
    fi
    [[ -n "${XVFB_PID:-}" ]] && kill "$XVFB_PID" 2>/dev/null || true
}
