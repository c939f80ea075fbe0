#!/usr/bin/env bash
# The per-user install into a temporary prefix with a blank in its name: the files where they belong,
# the desktop entry and the metadata valid, the program started from the entry's Exec line as a desktop
# launcher starts it, a reinstall that keeps the user's steps, and the uninstall: refused while the
# program runs, the autostart entry of this copy removed and another's kept, its advice a command that works.
#   test_install.sh BUILD_DIR   (needs an X display for the start)
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'pkill -f "$work/" 2>/dev/null || true; rm -rf "$work"' EXIT
prefix="$work/my apps"
failures=0
check() { # check DESCRIPTION COMMAND...
    local what="$1"
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# The autostart entry as the program writes it; the paths used here hold none of the characters
# (" ` $ \ %) that its Exec line escapes, so quoting them is all.
autostart_entry() { # autostart_entry CONFIG_FOLDER EXECUTABLE
    mkdir -p "$1/autostart"
    printf '[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tessaryn\nExec="%s"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n' \
        "$2" >"$1/autostart/Tessaryn.desktop"
}
export XDG_CONFIG_HOME="$work/config"

cmake --install "$build" --prefix "$prefix" >/dev/null
app="$prefix/lib/pointrel"
entry="$prefix/share/applications/org.pointrel.Pointrel.desktop"
for f in "$app/Pointrel" "$app/Empty_data.mdb" "$prefix/bin/pointrel-uninstall" "$entry" \
    "$prefix/share/metainfo/org.pointrel.Pointrel.metainfo.xml" \
    "$prefix/share/icons/hicolor/48x48/apps/org.pointrel.Pointrel.png"; do
    check "installed $(basename "$f")" test -f "$f"
done
check "the command links to the program" test "$(readlink -f "$prefix/bin/pointrel")" = "$app/Pointrel"
check "the database is fresh and empty" test "$(sqlite3 "$app/Empty_data.mdb" 'SELECT count(*) FROM record_table')" = 0
check "the desktop entry validates" desktop-file-validate "$entry"
check "the entry is in the Utility menu" grep -qx 'Categories=Utility;' "$entry"
check "the entry lets KDE Plasma offer its fake input" grep -qx 'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input' "$entry"
check "the metadata validates" appstreamcli validate --no-net --no-color "$prefix/share/metainfo/org.pointrel.Pointrel.metainfo.xml"

if [[ -n "${DISPLAY:-}" ]]; then
    # A launcher reads the Exec line; the program that starts is the installed one, with its database.
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # The start writes the settings row anew, so its presence shows which database the program opened.
    sqlite3 "$app/Empty_data.mdb" 'DELETE FROM configuration_table'
    autostart_entry "$XDG_CONFIG_HOME" "$app/Pointrel"
    gio launch "$entry" >/dev/null 2>&1 &
    started=""
    for _ in $(seq 100); do
        for exe in /proc/[0-9]*/exe; do
            [[ "$(readlink "$exe" 2>/dev/null)" == "$app/Pointrel" ]] && started="${exe%/exe}"
        done
        [[ -n "$started" && "$(sqlite3 "$app/Empty_data.mdb" 'SELECT count(*) FROM configuration_table' 2>/dev/null)" == 1 ]] && break
        sleep 0.1
    done
    check "the entry's Exec line starts the installed program" test -n "$started"
    check "it uses the installed database" test "$(sqlite3 "$app/Empty_data.mdb" 'SELECT count(*) FROM configuration_table')" = 1
    status=0
    "$prefix/bin/pointrel-uninstall" >/dev/null 2>"$work/refused" || status=$?
    check "the uninstall refuses while the program runs" test "$status" = 1
    check "and says so" grep -q 'Pointrel is running' "$work/refused"
    check "and removes nothing" test -f "$app/Pointrel" -a -L "$prefix/bin/pointrel" -a -f "$entry" \
        -a -f "$prefix/bin/pointrel-uninstall" -a -f "$XDG_CONFIG_HOME/autostart/Tessaryn.desktop"
    [[ -n "$started" ]] && kill -9 "${started#/proc/}" 2>/dev/null || true
    sleep 0.3
fi

# A reinstall never replaces the user's database.
sqlite3 "$app/Empty_data.mdb" "INSERT INTO record_table VALUES ('01','mine','1','2','0','单击鼠标\\0','左键\\1')"
cmake --install "$build" --prefix "$prefix" >/dev/null
check "a reinstall keeps the steps" test "$(sqlite3 "$app/Empty_data.mdb" 'SELECT Str_title FROM record_table')" = mine

# The uninstall, plain and with --purge; the autostart entry where the program looks for it
# (XDG_CONFIG_HOME when absolute, else HOME/.config), removed when it starts this copy.
# what | option | XDG_CONFIG_HOME | entry's config folder | entry's program | entry afterwards
while IFS='|' read -r what option xdg folder target expected <&3; do
    [[ -f "$app/Pointrel" ]] || cmake --install "$build" --prefix "$prefix" >/dev/null
    rm -rf "${work:?}/config" "${work:?}/home"
    autostart_entry "$folder" "$target"
    out="$(HOME="$work/home" XDG_CONFIG_HOME="$xdg" "$prefix/bin/pointrel-uninstall" ${option:+"$option"})" || true
    check "$what: the program goes" test ! -e "$app/Pointrel" -a ! -e "$entry" -a ! -L "$prefix/bin/pointrel" \
        -a ! -e "$prefix/bin/pointrel-uninstall"
    check "$what: the autostart entry is $expected" \
        test "$([[ -e "$folder/autostart/Tessaryn.desktop" ]] && echo kept || echo removed)" = "$expected"
    if [[ -z "$option" ]]; then
        check "$what: the steps stay" test "$(sqlite3 "$app/Empty_data.mdb" 'SELECT Str_title FROM record_table')" = mine
        # The uninstaller is gone; the command it names must work without it.
        advice="$(sed -n '/^To remove them as well/{n;p;}' <<<"$out")"
        sh -c "$advice" >/dev/null 2>&1 || true
        check "$what: the advised command ($advice) removes the steps" test -n "$advice" -a ! -e "$app"
    else
        check "$what: the steps go too" test ! -e "$app"
    fi
done 3<<CASES
plain uninstall||$work/config|$work/config|$app/Pointrel|removed
--purge, entry under HOME|--purge||$work/home/.config|$app/Pointrel|removed
--purge, relative XDG_CONFIG_HOME|--purge|config|$work/home/.config|$app/Pointrel|removed
--purge, entry of another copy|--purge|$work/config|$work/config|$work/other apps/lib/pointrel/Pointrel|kept
CASES

exit "$((failures > 0))"
