#!/usr/bin/env bash
# End-to-end: the tray host going away and coming back while the strip is
# hidden, in an X session of its own (Xvfb, openbox, trayer) driven with
# xdotool: the strip is shown as 通常, and the icon docks again.
# Usage: e2e_tray.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"

start_tray() {
    spawn TRAY_PID trayer --edge top --align right --widthtype pixel --width 100 --height 24
    wait_until 30 tray_window >/dev/null
}
no_tray() { ! tray_window >/dev/null; }
window_mark_is() { tr -d '\r' <"$XDG_CONFIG_HOME/Quillex.ini" | grep -qx "Window=$1"; }

e2e_x_session

DOC="$FILES/doc.txt"
printf 'abc\r\n' >"$DOC"
echo "==> Escape, then the tray host ends and starts again"
if quillex_start "$DOC"; then
    wait_until 5 strip_viewable
    check "the icon is in the tray" wait_until 10 tray_icon >/dev/null
    focus_strip
    keys Escape
    check "Escape hides the strip" wait_until 3 strip_unmapped
    stop_pid "$TRAY_PID"
    check "the tray host has ended" wait_until 5 no_tray
    check "with no tray left, the hidden strip shows" wait_until 10 strip_viewable
    if start_tray; then
        pass "a tray host starts again"
        check "the icon docks into the new tray" wait_until 10 tray_icon >/dev/null
        # Still a strip that can hide and come back.
        focus_strip
        keys Escape
        check "Escape hides the strip again, with the tray back" wait_until 3 strip_unmapped
        stop_pid "$TRAY_PID"
        check "... and it shows once more when the tray goes again" wait_until 10 strip_viewable
    else
        fail "a tray host starts again"
    fi
    focus_strip && keys alt+F4
    check "Alt+F4 ends the program" quillex_wait_exit 5
    check "the mode saved is 通常, which the strip had at the end" window_mark_is 0
else
    fail "the strip shows"
fi
stop_pid "$QUILLEX_PID"

e2e_finish
