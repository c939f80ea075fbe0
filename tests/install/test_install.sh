#!/usr/bin/env bash
# The per-user install into a temporary prefix with a blank in its name: the files where they belong,
# the desktop entry and the metadata valid, the program started from the entry's Exec line as a desktop
# launcher starts it, a reinstall that keeps the user's steps, and the uninstall.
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
check "the metadata validates" appstreamcli validate --no-net --no-color "$prefix/share/metainfo/org.pointrel.Pointrel.metainfo.xml"

if [[ -n "${DISPLAY:-}" ]]; then
    # A launcher reads the Exec line; the program that starts is the installed one, with its database.
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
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
    [[ -n "$started" ]] && kill -9 "${started#/proc/}" 2>/dev/null || true
    sleep 0.3
fi

# A reinstall never replaces the user's database.
sqlite3 "$app/Empty_data.mdb" "INSERT INTO record_table VALUES ('01','mine','1','2','0','单击鼠标\\0','左键\\1')"
cmake --install "$build" --prefix "$prefix" >/dev/null
check "a reinstall keeps the steps" test "$(sqlite3 "$app/Empty_data.mdb" 'SELECT Str_title FROM record_table')" = mine

"$prefix/bin/pointrel-uninstall" >/dev/null
check "the uninstall removes the program" test ! -e "$app/Pointrel" -a ! -e "$entry" -a ! -e "$prefix/bin/pointrel"
check "the uninstall keeps the steps" test -f "$app/Empty_data.mdb"
cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/pointrel-uninstall" --purge >/dev/null
check "the uninstall with --purge removes them too" test ! -e "$app"

exit "$((failures > 0))"
