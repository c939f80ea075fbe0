#!/usr/bin/env bash
# End to end under Wine, as a new Windows user: the installer run silently in a fresh Wine prefix on a
# private X server with openbox, Pointrel started from its Start-menu entry, a step captured by F1
# over a Windows program's window, passes started and stopped by F2 while a Wine window has the focus
# (every press at its step's place, none after the stop), start with the system ticked and the Run
# value checked, a second start refused, an export to the console, the database whole after a kill,
# and the uninstaller (the Run value gone, the steps kept).
#   test_wine_e2e.sh BUILD      (BUILD: scripts/windows/build.sh's folder)
# Screenshots go to BUILD/e2e/.
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
setup=$(ls "$build"/Pointrel-*-win64-setup.exe | head -n1)
target_exe="$build/tests/click_target_win.exe"
out="$build/e2e"
rm -rf "$out" && mkdir -p "$out"
source "$repo/scripts/x-session.sh"
start_x_session openbox

export WINEPREFIX="$out/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
failures=0
check() { # check WHAT CONDITION...
    local what=$1
    shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
# The copies of this prefix (Wine shows each Windows process under its Windows name).
pointrel_count() {
    local n=0 pid
    for pid in $(pgrep -x Pointrel.exe); do
        { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && n=$((n + 1))
    done
    echo "$n"
}
none_running() { [[ $(pointrel_count) -eq 0 ]]; }
wait_for() { # wait_for SECONDS COMMAND...: true once the command is
    local until=$((SECONDS + $1))
    shift
    while ((SECONDS < until)); do "$@" && return 0; sleep 0.2; done
    return 1
}
finish() {
    wine taskkill /f /im Pointrel.exe >/dev/null 2>&1 || true
    wineserver -k 2>/dev/null || true
    stop_x_session
}
trap finish EXIT

started=$SECONDS
wineboot -i >/dev/null 2>&1

echo "prefix made in $((SECONDS - started)) s"
wine "$setup" /S

app=$(dirname "$(find "$WINEPREFIX/drive_c/users" -name Pointrel.exe -path '*Programs/Pointrel/*' | head -n1)")
link=$(find "$WINEPREFIX/drive_c/users" -name Pointrel.lnk | head -n1)
check "the installer put the program and a Start-menu entry in place" test -f "$app/Pointrel.exe" -a -n "$link"
db="$app/Empty_data.mdb"

# Steps at known places inside the target, a pass every 3 s; loaded by the command line before the
# program runs (no copy runs, so the command serves itself).
printf '顺序,内容,x轴,y轴,延时,执行状态,执行方式\r\n1,第一步,100,120,0,单击鼠标,左键\r\n2,第二步,260,220,1,单击鼠标,左键\r\n' > "$out/steps.csv"
check "a command imports without a running copy" \
    bash -c "wine '$app/Pointrel.exe' --import '$(winepath -w "$out/steps.csv")' | grep -q '已导入 2 个步骤'"
sqlite3 "$db" "UPDATE configuration_table SET configure_values='3'"

# The Windows program Pointrel clicks: its client area is the rectangle (20,60)-(340,260).
wine "$target_exe" 20 60 320 200 "$(winepath -w "$out/clicks.log")" &
wait_for 20 grep -qs ready "$out/clicks.log"
wine start "$(winepath -w "$link")"
wait_for 30 bash -c 'xdotool search --name "^Pointrel$" >/dev/null'
sleep 3
import -window root "$out/started.png"
check "the window shows" bash -c 'xdotool search --name "^Pointrel$" >/dev/null'

# F1 over the target: capture follows the pointer until a second F1 holds its place in the editor's
# fields; with an order, a content and a delay typed in, 添加 stores it, said in a box answered with
# Enter.
read -r wx wy < <(xdotool search --name "^Pointrel$" getwindowgeometry | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p' | head -n1)
steps_before=$(sqlite3 "$db" "SELECT count(*) FROM record_table")
xdotool mousemove 180 160
xdotool search --name click_target windowactivate --sync 2>/dev/null || true
sleep 0.5
xdotool key F1
sleep 1
xdotool key F1
sleep 1
xdotool mousemove $((wx + 37)) $((wy + 213)) click 1
xdotool type 3
xdotool mousemove $((wx + 123)) $((wy + 213)) click 1
xdotool type f1
xdotool mousemove $((wx + 331)) $((wy + 213)) click 1
xdotool type 0
xdotool mousemove $((wx + 509)) $((wy + 93)) click 1
sleep 2
import -window root "$out/captured.png"
xdotool key Return
sleep 1
check "F1 and 添加 stored a step at the pointer (180,160)" \
    test "$(sqlite3 "$db" "SELECT count(*) FROM record_table WHERE Str_x_axis='180' AND Str_y_axis='160'")" -eq 1
check "and only one" test "$(sqlite3 "$db" "SELECT count(*) FROM record_table")" -eq $((steps_before + 1))

# F2 with a Wine window focused: passes run; F2 again stops them.
xdotool search --name click_target windowactivate --sync 2>/dev/null || true
sleep 0.5
: > "$out/presses.txt"
xdotool key F2
sleep 8
xdotool key F2
stopped_lines=$(wc -l < "$out/clicks.log")
sleep 7
grep '^press' "$out/clicks.log" > "$out/presses.txt" || true
presses=$(wc -l < "$out/presses.txt")
misplaced=$(grep -cv -e ' 100 120 ' -e ' 260 220 ' -e ' 180 160 ' "$out/presses.txt" || true)
echo "presses: $presses, misplaced: $misplaced"
check "the passes pressed in the target" test "$presses" -ge 3
check "every press at its step's place" test "$misplaced" -eq 0
check "nothing pressed in the 7 s after the stop" test "$(wc -l < "$out/clicks.log")" -eq "$stopped_lines"

# Start with the system: the box ticked by a click writes the Run value, the path quoted.
read -r wx wy < <(xdotool search --name "^Pointrel$" getwindowgeometry | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p' | head -n1)
xdotool mousemove $((wx + 418)) $((wy + 236)) click 1
sleep 2
import -window root "$out/autostart.png"
run_value=$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Tessaryn 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
echo "Run value: $run_value"
check "the Run value starts the installed program, quoted" \
    test "$run_value" = "\"$(winepath -w "$app/Pointrel.exe")\""

# A second start is refused: it says so in a box, ends once the box is answered, and one copy runs.
wine "$app/Pointrel.exe" &
second=$!
sleep 5
import -window root "$out/second-start.png"
xdotool key Return
check "a second start ends once its box is answered" wait_for 15 bash -c "! kill -0 $second 2>/dev/null"
check "one copy runs" test "$(pointrel_count)" -eq 1

# The list to the console the command came from, byte for byte what an export to a file holds.
wine "$app/Pointrel.exe" --export - > "$out/stdout.csv" 2>/dev/null
wine "$app/Pointrel.exe" --export "$(winepath -w "$out/file.csv")" >/dev/null 2>&1
check "--export - writes the list to the console" cmp -s "$out/stdout.csv" "$out/file.csv"
check "the list holds the Chinese steps" grep -q 第一步 "$out/stdout.csv"

# Killed: the database is whole, and the next start takes the guard.
wine taskkill /f /im Pointrel.exe >/dev/null 2>&1
wait_for 10 none_running
check "the database is whole after a kill" test "$(sqlite3 "$db" "PRAGMA integrity_check")" = ok
wine "$app/Pointrel.exe" &
check "the next start runs" wait_for 20 bash -c 'xdotool search --name "^Pointrel$" >/dev/null'

# An update while the program runs: the installer ends it and replaces every file.
touch -d 2020-01-01 "$app/Pointrel.exe" "$app"/*.dll
update=0
wine "$setup" /S || update=$?
check "an installation over the running copy succeeds" test "$update" -eq 0
check "and ended the running copy" wait_for 15 none_running
check "and replaced the program and its libraries" \
    test -z "$(find "$app" -maxdepth 1 \( -name Pointrel.exe -o -name '*.dll' \) ! -newermt 2021-01-01)"
check "and kept the steps" test "$(sqlite3 "$db" "SELECT count(*) FROM record_table")" -gt 0
wine "$app/Pointrel.exe" &
check "the updated program starts" wait_for 20 bash -c 'xdotool search --name "^Pointrel$" >/dev/null'
wine "$app/Pointrel.exe" --quit >/dev/null 2>&1 || true
check "--quit ends it" wait_for 15 none_running

# The uninstaller: the Run value and the program gone, the steps kept.
wine "$app/Uninstall.exe" /S

sleep 2
check "the uninstaller removed the Run value" \
    bash -c "! wine reg query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run' /v Tessaryn >/dev/null 2>&1"
check "and the program" test ! -e "$app/Pointrel.exe"
check "and kept the steps" test -f "$db"

# Another copy's Run value (a portable one ticked 程序自启 last) outlives this copy's uninstaller.
wine "$setup" /S
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Tessaryn /t REG_SZ \
    /d '"C:\Portable\Pointrel\Pointrel.exe"' /f >/dev/null 2>&1
wine "$app/Uninstall.exe" /S
sleep 2
check "another copy's Run value stays" bash -c \
    "wine reg query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run' /v Tessaryn 2>/dev/null | grep -qi 'Portable'"
echo "took $((SECONDS - started)) s, $failures failed"
exit $((failures > 0))
