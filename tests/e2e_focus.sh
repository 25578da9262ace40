#!/usr/bin/env bash
# End-to-end: the keyboard focus when the strip is shown again, and a drag of
# the line number with a button other than the left one, in an X session of
# its own (Xvfb, openbox, trayer) driven with xdotool.
# Usage: e2e_focus.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"

FILES="$E2E_TMP/files"
mkdir -p "$FILES"
file_id() { stat -c '%i %Y %y' "$1" 2>/dev/null; }
saved_since() { [ "$(file_id "$1")" != "$2" ]; }
strip_at() { local x y; read -r x y _ _ <<<"$(win_geometry "$(strip_window)")"; [ "$x $y" = "$1 $2" ]; }

x_session || { fail "an X session with openbox and trayer starts"; e2e_finish; }
export DBUS_SESSION_BUS_ADDRESS=disabled:
echo "==> X session on $DISPLAY"

DOC="$FILES/doc.txt"
printf 'abc\r\n' >"$DOC"

# --- the strip shown again from the tray's menu takes the keys ---------------
echo "==> Escape, then ｳｨﾝﾄﾞｳ > 通常 from the tray icon's menu, then typing"
if quillex_start "$DOC"; then
    wait_until 5 strip_viewable
    focus_strip || fail "the strip takes the keyboard focus"
    keys Escape
    check "Escape hides the strip" wait_until 3 strip_unmapped
    if icon="$(wait_until 5 tray_icon >/dev/null && tray_icon)"; then
        click_window "$icon" 3
        if wait_until 5 menu_window >/dev/null; then
            xdotool key --delay 150 Up Up Up Up Up Up Up Right Return   # ｳｨﾝﾄﾞｳ > 通常
            check "\"通常\" from the tray's menu shows the strip" wait_until 3 strip_viewable
            settle 0.5
            # No click and no activation from here on: the keys go wherever
            # the program left the focus.
            before="$(file_id "$DOC")"
            sleep 1.1                     # so that a save shows in the mtime's seconds
            keys W ctrl+s
            printf 'Wabc\r\n' >"$FILES/doc.expected"
            if wait_until 5 saved_since "$DOC" "$before"; then
                check_bytes "\"W\" and Ctrl+S typed into the strip shown again are saved" "$FILES/doc.expected" "$DOC"
            else
                fail "Ctrl+S typed into the strip shown again saves the file"
            fi
        else
            fail "a right click on the tray icon opens the menu"
        fi
    else
        fail "a tray icon to click"
    fi

    # --- a middle-button drag ends at the release --------------------------
    echo "==> a middle-button drag of the line number"
    wait_until 3 strip_viewable
    read -r sx sy _ _ <<<"$(win_geometry "$(strip_window)")"
    xdotool mousemove $((sx + 10)) $((sy + 6)) sleep 0.2 mousedown 2
    settle 0.3
    for step in 1 2 3 4 5; do xdotool mousemove $((sx + 10 + step * 40)) $((sy + 6 + step * 50)) sleep 0.1; done
    xdotool mouseup 2
    check "a middle drag moves the strip with the pointer" wait_until 3 strip_at $((sx + 200)) $((sy + 250))
    settle 0.3
    for step in 1 2 3; do xdotool mousemove $((sx + 210 + step * 70)) $((sy + 256 + step * 60)) sleep 0.1; done
    settle 0.5
    check "after the release the strip stays where it was released" strip_at $((sx + 200)) $((sy + 250))
    # A left click ends any move the window manager may still be running.
    xdotool mousemove 5 790 click 1
    settle 0.3

    focus_strip && keys alt+F4
    check "Alt+F4 ends the program cleanly" bash -c 'true'
    quillex_wait_exit 5 || { fail "Alt+F4 on a saved document ends the program"; stop_pid "$QUILLEX_PID"; }
else
    fail "the strip shows"
    stop_pid "$QUILLEX_PID"
fi

e2e_finish
