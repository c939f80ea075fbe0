#!/usr/bin/env bash
# Runs a program inside a private headless Wayland compositor, as the Wayland tests and benchmarks
# need it:
#   run-on-wayland.sh [--compositor sway|weston|kwin|mutter] [--scale N] [--stage FILE]... -- PROGRAM [ARGUMENTS]
# sway (the default) offers the virtual pointer, the layer shell and Xwayland; weston offers neither
# pointer nor layer shell; kwin (KDE Plasma's, two outputs side by side) offers the layer shell, fake
# input to the programs a desktop entry names, its global shortcuts and the desktop portal's KDE backend
# with PipeWire for its screen streams;
# --scale gives its outputs that scale (the layout in logical coordinates stays the same). mutter is
# GNOME's compositor without its shell, with two outputs of different sizes (1280x800 and 1024x768),
# PipeWire and the desktop portal with GNOME's backend: the remote-desktop portal route, consent dialog
# and all. The compositors refuse to run as root, so
# under root everything here runs as the unprivileged user pointrel-e2e (made when missing). The staged files, and PROGRAM, are copied into a folder that user
# can read (the build folder may lie where it cannot); PROGRAM finds them through $POINTREL_STAGE.
# The session has Xwayland for X11 clients and a session bus for the accessibility tree.
set -euo pipefail
stage_files=()
compositor=sway
scale=1
while [[ $# -gt 0 && "$1" != "--" ]]; do
    case "$1" in
    --stage) stage_files+=("$2") ;;
    --compositor) compositor="$2" ;;
    --scale) scale="$2" ;;
    *) echo "usage: $0 [--compositor sway|weston|kwin|mutter] [--scale N] [--stage FILE]... -- PROGRAM [ARGUMENTS]" >&2; exit 2 ;;
    esac
    shift 2
done
shift
program="$1"
shift

tools=(dbus-launch)
case "$compositor" in
sway) tools+=(sway swaymsg Xwayland) ;;
weston) tools+=(weston) ;;
kwin) tools+=(kwin_wayland pipewire dbus-update-activation-environment /usr/libexec/xdg-desktop-portal) ;;
mutter) tools+=(mutter pipewire wireplumber dbus-update-activation-environment /usr/libexec/xdg-desktop-portal
                /usr/libexec/xdg-desktop-portal-gnome) ;;
*) echo "run-on-wayland: unknown compositor $compositor" >&2; exit 2 ;;
esac
for tool in "${tools[@]}"; do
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

stage="$(mktemp -d /tmp/pointrel-wayland.XXXXXX)"
compositor_pid=""
dbus_pid=""
program_pid=""
media_pids=()
cleanup() {
    if [[ -n "$dbus_pid" ]]; then
        # The accessibility bus was started by this session bus; it goes with it.
        pkill -P "$dbus_pid" 2>/dev/null || true
        kill "$dbus_pid" 2>/dev/null || true
    fi
    # Whatever the program left running (it runs in a session of its own).
    [[ -n "$program_pid" ]] && kill -KILL -- "-$program_pid" 2>/dev/null || true
    if [[ -n "$compositor_pid" ]]; then
        kill "$compositor_pid" 2>/dev/null || true
        wait "$compositor_pid" 2>/dev/null || true
    fi
    for pid in "${media_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$stage"
}
trap cleanup EXIT

mkdir -p "$stage/home" "$stage/runtime" "$stage/tmp"
for file in "${stage_files[@]}" "$program"; do cp "$file" "$stage/"; done
# The installed kwin_wayland carries a file capability (cap_sys_resource) that a container may not grant:
# it then fails to start at all. A plain copy has none.
[[ "$compositor" == kwin ]] && cp "$(command -v kwin_wayland)" "$stage/kwin_wayland"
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
# kwin and the portal's backends speak over the session bus from their start: it comes first there.
start_bus() {
    local bus
    bus="$("${as_user[@]}" env -i "${base_env[@]}" "$@" dbus-launch --sh-syntax)"
    eval "$bus"
    dbus_pid="${DBUS_SESSION_BUS_PID:-}"
}
if [[ "$compositor" == kwin ]]; then
    base_env+=(XDG_CURRENT_DESKTOP=KDE)
    start_bus
    # A stale component there would hold F1 to F4 from an earlier run.
    rm -f "$stage/home/.config/kglobalshortcutsrc"
    # Window rules put the test windows where the tests expect them (kwin has no command that tells):
    # target-a on the left output, target-b on the right one, the program below both.
    mkdir -p "$stage/home/.config"
    cat >"$stage/home/.config/kwinrulesrc" <<'RULES'
[General]
count=3
rules=1,2,3

[1]
Description=target-a
wmclass=target-a
wmclassmatch=1
position=100,100
positionrule=2

[2]
Description=target-b
wmclass=target-b
wmclassmatch=1
position=1500,150
positionrule=2

[3]
Description=Pointrel
wmclass=Pointrel
wmclassmatch=1
position=600,430
positionrule=2
RULES
    chown -R "$user" "$stage/home"
    # The portal's KDE backend shares screens through PipeWire; without it a remote-desktop session
    # does not start.
    "${as_user[@]}" env -i "${base_env[@]}" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" pipewire \
        >"$stage/pipewire.log" 2>&1 &
    media_pids+=($!)
fi
if [[ "$compositor" == mutter ]]; then
    # GNOME's parts find each other on the session bus: it comes first. The portal and its GNOME
    # backend are started by the bus when first asked, with the environment it is given below.
    # In the program's language, so that the portal's dialog speaks it too: a Simplified Chinese
    # locale of the session's own (the machine may have none).
    mkdir -p "$stage/locale"
    localedef -i zh_CN -f UTF-8 "$stage/locale/zh_CN.UTF-8" >/dev/null 2>&1 || true # warnings exit 1
    if [[ -s "$stage/locale/zh_CN.UTF-8/LC_CTYPE" ]]; then
        chown -R "$user" "$stage/locale"
        base_env=("${base_env[@]/#LANG=*/LANG=zh_CN.UTF-8}" LOCPATH="$stage/locale")
    fi
    base_env+=(XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland)
    start_bus
    base_env+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
    "${as_user[@]}" env -i "${base_env[@]}" pipewire >"$stage/pipewire.log" 2>&1 &
    media_pids+=($!)
    "${as_user[@]}" env -i "${base_env[@]}" wireplumber >"$stage/wireplumber.log" 2>&1 &
    media_pids+=($!)
fi
case "$compositor" in
sway)
    "${as_user[@]}" env -i "${base_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$stage/sway.config" >"$stage/compositor.log" 2>&1 &
    ;;
weston)
    "${as_user[@]}" env -i "${base_env[@]}" weston -B headless-backend.so --socket=wayland-pointrel --width=1280 \
        --height=800 >"$stage/compositor.log" 2>&1 &
    ;;
kwin)
    "${as_user[@]}" env -i "${base_env[@]}" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
        "$stage/kwin_wayland" --virtual --width 1280 --height 800 --output-count 2 --scale "$scale" --socket wayland-pointrel \
        --no-lockscreen >"$stage/compositor.log" 2>&1 &
    ;;
mutter)
    "${as_user[@]}" env -i "${base_env[@]}" mutter --headless --wayland --no-x11 --wayland-display=wayland-pointrel \
        --virtual-monitor 1280x800 --virtual-monitor 1024x768 >"$stage/compositor.log" 2>&1 &
    ;;
esac
compositor_pid=$!
socket=""
swaysock=""
for _ in $(seq 300); do
    socket="$(cd "$stage/runtime" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -1 || true)"
    [[ "$compositor" == sway ]] && swaysock="$(ls "$stage"/runtime/sway-ipc.*.sock 2>/dev/null | head -1 || true)"
    [[ -n "$socket" && ("$compositor" != sway || -n "$swaysock") ]] && break
    kill -0 "$compositor_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$socket" || ("$compositor" == sway && -z "$swaysock") ]]; then
    echo "run-on-wayland: $compositor did not start" >&2
    cat "$stage/compositor.log" >&2
    exit 1
fi
session_env=("${base_env[@]}" WAYLAND_DISPLAY="$socket" POINTREL_STAGE="$stage" POINTREL_COMPOSITOR="$compositor")
if [[ "$compositor" == sway ]]; then
    session_env+=(SWAYSOCK="$swaysock")
    # The X display sway gives its X11 clients.
    "${as_user[@]}" env -i "${session_env[@]}" swaymsg -q exec "echo \$DISPLAY > $stage/x-display"
    for _ in $(seq 50); do [[ -s "$stage/x-display" ]] && break; sleep 0.1; done
fi
# The screen-cast service, which a test may end as a broken one ends: by its id.
if [[ "$compositor" == mutter ]]; then
    pipewire_pid="${media_pids[0]}"
    # Under runuser the service is its child.
    [[ ${#as_user[@]} -gt 0 ]] && pipewire_pid="$(pgrep -P "$pipewire_pid" | head -1)"
    session_env+=(POINTREL_PIPEWIRE_PID="$pipewire_pid")
fi
if [[ "$compositor" == mutter ]]; then
    # Without the display the portal's backend starts blind and exits.
    "${as_user[@]}" env -i "${session_env[@]}" dbus-update-activation-environment WAYLAND_DISPLAY="$socket" \
        XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland "${base_env[@]}"
    # mutter's D-Bus services (remote desktop, screen cast) come a moment after its socket.
    for _ in $(seq 100); do
        "${as_user[@]}" env -i "${session_env[@]}" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
            / org.freedesktop.DBus.NameHasOwner string:org.gnome.Mutter.RemoteDesktop 2>/dev/null |
            grep -q true && break
        sleep 0.1
    done
elif [[ "$compositor" == kwin ]]; then
    # The portal and its backend, started by the bus on demand, must find the compositor.
    "${as_user[@]}" env -i "${session_env[@]}" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
        dbus-update-activation-environment WAYLAND_DISPLAY="$socket" XDG_CURRENT_DESKTOP=KDE \
        QT_QPA_PLATFORM=wayland
else
    start_bus "${session_env[@]}"
fi
status=0
setsid "${as_user[@]}" env -i "${session_env[@]}" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
    POINTREL_X_DISPLAY="$(cat "$stage/x-display" 2>/dev/null || true)" \
    "$stage/$(basename "$program")" "$@" &
program_pid=$!
wait "$program_pid" || status=$?
exit "$status"
