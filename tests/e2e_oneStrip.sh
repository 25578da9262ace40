#!/usr/bin/env bash
# End-to-end: one strip per file. A second start on a file that a running
# strip has open shows that strip (通常 when it was hidden) and ends; a start
# on another file opens its own strip, not exactly over the first, and writes
# its own settings at its exit. In an X session of its own (Xvfb, openbox,
# trayer) driven with xdotool.
# Usage: e2e_oneStrip.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"

# start_in FOLDER VAR ARGS...: the program started in FOLDER; VAR gets its pid.
start_in() {
    local folder="$1" var="$2"; shift 2
    spawn "$var" bash -c 'cd "$1" && shift && exec "$@"' _ "$folder" "$QUILLEX" "$@"
}
# as PID COMMAND...: the lib's strip helpers, for the program PID.
as() { local QUILLEX_PID="$1"; shift; "$@"; }
setting_is() { tr -d "\r" <"$XDG_CONFIG_HOME/Quillex.ini" | grep -qx "$1=$2" || { e2e_log "$(tr "\n" " " <"$XDG_CONFIG_HOME/Quillex.ini")"; return 1; }; }
focus_on_strip_of() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(as "$1" strip_window)" ]; }
ended() { ! alive "$1"; }
strip_count() {
    local n=0 pid
    for pid in $(pgrep -x quillex); do as "$pid" strip_viewable && n=$((n + 1)); done
    echo "$n"
}

e2e_x_session

ONE="$FILES/one.txt"
TWO="$FILES/two.txt"
printf 'one\r\n' >"$ONE"
printf 'two\r\n' >"$TWO"
printf '[Settings]\r\nTop=1500\r\nLeft=3000\r\n' >"$XDG_CONFIG_HOME/Quillex.ini"

echo "==> a second start on the file of a hidden strip"
start_in "$FILES" A_PID "$ONE"
if wait_until 15 as "$A_PID" strip_viewable; then
    read -r ax ay _ ah <<<"$(win_geometry "$(as "$A_PID" strip_window)")"
    e2e_log "the first strip at $ax,$ay"
    as "$A_PID" focus_strip
    keys Escape
    check "Escape hides the first strip" wait_until 3 as "$A_PID" strip_unmapped
    xdotool windowfocus "$(tray_window)" 2>/dev/null
    start_in "$FILES" B_PID "$ONE"
    check "the second start ends" wait_until 10 ended "$B_PID"
    wait "$B_PID" 2>/dev/null
    check "... with status 0" test "$?" = 0
    check "the first strip shows again" wait_until 5 as "$A_PID" strip_viewable
    check "... and has the focus" wait_until 5 focus_on_strip_of "$A_PID"
    check "one strip shows" test "$(strip_count)" = 1

    echo "==> the same file by another name (relative, through a link)"
    ln -s "$FILES" "$E2E_TMP/link"
    as "$A_PID" focus_strip
    keys Escape
    wait_until 3 as "$A_PID" strip_unmapped
    start_in "$E2E_TMP/link" B_PID one.txt
    check "a start on ./one.txt through a linked folder ends" wait_until 10 ended "$B_PID"
    check "... and the first strip shows" wait_until 5 as "$A_PID" strip_viewable

    echo "==> a start on another file"
    start_in "$FILES" C_PID "$TWO"
    if wait_until 15 as "$C_PID" strip_viewable; then
        pass "the other file gets a strip of its own"
        read -r cx cy _ _ <<<"$(win_geometry "$(as "$C_PID" strip_window)")"
        e2e_log "the second strip at $cx,$cy"
        check "... not over the first: one row lower" test "$cx" = "$ax" -a "$cy" = "$((ay + ah))"
        check "the first strip still runs" alive "$A_PID"
        check "two strips show" test "$(strip_count)" = 2
        # Its exit writes its own place; then the first's exit its own.
        as "$C_PID" focus_strip && keys alt+F4
        check "the second strip ends" wait_until 5 ended "$C_PID"
        check "... having written its own place" setting_is Top "$(( (ay + ah) * 15 ))"
        as "$A_PID" focus_strip && keys alt+F4
        check "the first strip ends" wait_until 5 ended "$A_PID"
        check "... having written its own place" setting_is Top "$((ay * 15))"
        check "... and its own mode (通常, shown by the second start)" setting_is Window 0
    else
        fail "the other file gets a strip of its own"
    fi
else
    fail "the first strip shows"
fi

e2e_finish
