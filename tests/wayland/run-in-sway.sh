#!/usr/bin/env bash
# Runs a program inside a private headless sway, as the Wayland tests and benchmarks need it:
#   run-in-sway.sh [--stage FILE]... -- PROGRAM [ARGUMENTS]
# sway refuses to run as root, so under root everything here runs as the unprivileged user
# pointrel-e2e (made when missing). The staged files, and PROGRAM, are copied into a folder that user
# can read (the build folder may lie where it cannot); PROGRAM finds them through $POINTREL_STAGE.
# The session has Xwayland for X11 clients and a session bus for the accessibility tree.
set -euo pipefail
stage_files=()
while [[ $# -gt 0 && "$1" != "--" ]]; do
    [[ "$1" == --stage ]] || { echo "usage: $0 [--stage FILE]... -- PROGRAM [ARGUMENTS]" >&2; exit 2; }
    stage_files+=("$2")
    shift 2
done
shift
program="$1"
shift

for tool in sway swaymsg Xwayland dbus-launch; do
    command -v "$tool" >/dev/null || { echo "run-in-sway: $tool is not installed" >&2; exit 1; }
done

user="$(id -un)"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
    user=pointrel-e2e
    if ! id "$user" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    fi
    as_user=(runuser -u "$user" --)
fi

stage="$(mktemp -d /tmp/pointrel-sway.XXXXXX)"
sway_pid=""
dbus_pid=""
cleanup() {
    if [[ -n "$dbus_pid" ]]; then
        # The accessibility bus was started by this session bus; it goes with it.
        pkill -P "$dbus_pid" 2>/dev/null || true
        kill "$dbus_pid" 2>/dev/null || true
    fi
    # Under root the user is this script's own: nothing of it may outlive the run.
    [[ ${#as_user[@]} -gt 0 ]] && pkill -KILL -u "$user" 2>/dev/null || true
    if [[ -n "$sway_pid" ]]; then
        kill "$sway_pid" 2>/dev/null || true
        wait "$sway_pid" 2>/dev/null || true
    fi
    rm -rf "$stage"
}
trap cleanup EXIT

mkdir -p "$stage/home" "$stage/runtime" "$stage/tmp"
for file in "${stage_files[@]}" "$program"; do cp "$file" "$stage/"; done
cat >"$stage/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 1280x800 position 0 0
xwayland enable
default_border none
default_floating_border none
focus_follows_mouse no
CONFIG
chown -R "$user" "$stage"
chmod 700 "$stage/runtime"
chmod 755 "$stage"

base_env=(HOME="$stage/home" XDG_RUNTIME_DIR="$stage/runtime" TMPDIR="$stage/tmp" PATH=/usr/local/bin:/usr/bin:/bin
          LANG=C.UTF-8)
"${as_user[@]}" env -i "${base_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$stage/sway.config" >"$stage/sway.log" 2>&1 &
sway_pid=$!
socket=""
for _ in $(seq 300); do
    socket="$(cd "$stage/runtime" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -1 || true)"
    swaysock="$(ls "$stage"/runtime/sway-ipc.*.sock 2>/dev/null | head -1 || true)"
    [[ -n "$socket" && -n "$swaysock" ]] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$socket" || -z "${swaysock:-}" ]]; then
    echo "run-in-sway: sway did not start" >&2
    cat "$stage/sway.log" >&2
    exit 1
fi
session_env=("${base_env[@]}" WAYLAND_DISPLAY="$socket" SWAYSOCK="$swaysock" POINTREL_STAGE="$stage")
# The X display sway gives its X11 clients.
"${as_user[@]}" env -i "${session_env[@]}" swaymsg -q exec "echo \$DISPLAY > $stage/x-display"
for _ in $(seq 50); do [[ -s "$stage/x-display" ]] && break; sleep 0.1; done
bus="$("${as_user[@]}" env -i "${session_env[@]}" dbus-launch --sh-syntax)"
eval "$bus"
dbus_pid="${DBUS_SESSION_BUS_PID:-}"
status=0
"${as_user[@]}" env -i "${session_env[@]}" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
    POINTREL_X_DISPLAY="$(cat "$stage/x-display" 2>/dev/null || true)" \
    "$stage/$(basename "$program")" "$@" || status=$?
exit "$status"
