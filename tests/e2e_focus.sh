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

strip_at() { local x y; read -r x y _ _ <<<"$(win_geometry "$(strip_window)")"; [ "$x $y" = "$1 $2" ]; }

# Our own properties window (no session bus here) and the go-to-line dialog.
# xdotool's --name takes no Japanese pattern here, so names are compared in bash.
window_matching() {
    local w name
    for w in $(xdotool search "${@:2}" --pid "$QUILLEX_PID" 2>/dev/null); do
        name="$(xdotool getwindowname "$w" 2>/dev/null)"
        # shellcheck disable=SC2053
        [[ "$name" == $1 ]] && { echo "$w"; return 0; }
    done
    return 1
}
props_window() { window_matching '*のプロパティ' --onlyvisible; }
line_dialog() { window_matching '行ヘｼﾞｬﾝﾌﾟ'; }
# frame_centre WID: the centre of the window with the frame the window manager
# gives it (_NET_FRAME_EXTENTS: left, right, top, bottom).
frame_centre() {
    local x y w h l r t b
    read -r x y w h <<<"$(win_geometry "$1")"
    IFS=', ' read -r l r t b <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p')"
    [ -n "${b:-}" ] && [ -n "${h:-}" ] || return 1
    echo $(( x - l + (w + l + r) / 2 )) $(( y - t + (h + t + b) / 2 ))
}
no_props() { ! props_window >/dev/null; }
no_line_dialog() { ! line_dialog >/dev/null; }
line_dialog_viewable() { local w; w="$(line_dialog)" && is_viewable "$w"; }
line_dialog_framed() { local w; w="$(line_dialog)" && [ -n "$(frame_centre "$w")" ]; }
focus_is_line_dialog() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(line_dialog)" ]; }
editor_ended() { ! pgrep -f "$FAKE_EDITOR" >/dev/null; }

# The desktop's text editor: a stand-in that notes its arguments and ends.
BIN="$E2E_TMP/bin"
mkdir -p "$BIN"
FAKE_EDITOR="$BIN/mousepad"
EDITOR_LOG="$E2E_TMP/editor.log"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\nsleep 1\n' "$EDITOR_LOG" >"$FAKE_EDITOR"
chmod +x "$FAKE_EDITOR"
# The stand-in runs whatever editors the machine has.
export QUILLEX_TEXT_EDITOR="$FAKE_EDITOR"

# saves_typed WHAT KEY TEXT BEFORE: KEY and Ctrl+S, typed wherever the focus
# is now, save the file (changed since BEFORE) as TEXT with CR LF.
saves_typed() {
    keys "$2" ctrl+s
    printf '%s\r\n' "$3" >"$FILES/doc.expected"
    if wait_until 5 saved_since "$DOC" "$4"; then
        check_bytes "$1" "$FILES/doc.expected" "$DOC"
    else
        fail "$1: Ctrl+S saves the file"
    fi
}

e2e_x_session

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
        menu_forget
        click_window "$icon" 3
        if wait_until 5 menu_window >/dev/null; then
            menu_choose ｳｨﾝﾄﾞｳ 通常
            check "\"通常\" from the tray's menu shows the strip" wait_until 3 strip_viewable
            settle 0.5
            # No click and no activation from here on: the keys go wherever
            # the program left the focus.
            before="$(file_id "$DOC")"
            sleep 1.1                     # so that a save shows in the mtime's seconds
            saves_typed "\"W\" and Ctrl+S typed into the strip shown again are saved" W Wabc "$before"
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

    # --- our own windows and the editor give the focus back when they close
    echo "==> the focus after the properties window and the text editor close"
    before="$(file_id "$DOC")"
    sleep 1.1
    menu_from_line doc.txt                                       # the file's name: properties
    if wait_until 5 props_window >/dev/null; then
        pass "the file's name opens the properties window"
        xdotool windowactivate --sync "$(props_window)" >/dev/null 2>&1
        keys Escape
        check "Escape closes the properties window" wait_until 3 no_props
        settle 0.5
        saves_typed "keys after the properties window closed reach the strip" P WPabc "$before"
    else
        fail "the file's name opens the properties window"
    fi

    before="$(file_id "$DOC")"
    sleep 1.1
    menu_from_line ﾒﾓ帳で開く
    check "ﾒﾓ帳で開く starts the editor with the file" wait_until 5 test -s "$EDITOR_LOG"
    check "the editor has ended" wait_until 5 editor_ended
    settle 0.5
    saves_typed "keys after the text editor ended reach the strip" E WPEabc "$before"
    check "the editor was told the file's encoding and its path" \
        test "$(cat "$EDITOR_LOG")" = "--encoding=SHIFT_JIS"$'\n'"$DOC"

    # --- the go-to-line dialog: centred, never left minimised, found from the tray
    echo "==> the go-to-line dialog"
    read -r sx sy sw sh <<<"$(win_geometry "$(strip_window)")"
    menu_from_line 指定行へｼﾞｬﾝﾌﾟ
    if wait_until 5 line_dialog >/dev/null; then
        pass "指定行へｼﾞｬﾝﾌﾟ opens the dialog"
        wait_until 3 line_dialog_framed
        settle 0.5
        read -r cx cy <<<"$(frame_centre "$(line_dialog)")"
        e2e_log "strip centre $((sx + sw / 2)) $((sy + sh / 2)), dialog frame centre $cx $cy"
        check "the dialog's window is centred on the strip" \
            test $(( ${cx:-0} - (sx + sw / 2) )) -ge -2 -a $(( ${cx:-0} - (sx + sw / 2) )) -le 2 \
            -a $(( ${cy:-0} - (sy + sh / 2) )) -ge -2 -a $(( ${cy:-0} - (sy + sh / 2) )) -le 2
        xdotool windowminimize "$(line_dialog)"
        settle 1
        check "a minimised go-to-line dialog comes back" wait_until 3 line_dialog_viewable
        # Away from the dialog, then the tray icon: the dialog comes forward.
        xdotool windowfocus "$(tray_window)" 2>/dev/null
        settle 0.3
        click_window "$(tray_icon)" 1
        check "a left press on the tray icon brings the open dialog forward" \
            wait_until 3 focus_is_line_dialog
        click_window "$(tray_icon)" 3
        settle 1
        check "a right press on the tray icon opens no menu while the dialog is open" no_menu
        check "... and brings the dialog forward" \
            wait_until 3 focus_is_line_dialog
        keys Escape
        check "Escape closes the dialog" wait_until 3 no_line_dialog
    else
        fail "指定行へｼﾞｬﾝﾌﾟ opens the dialog"
    fi

    focus_strip && keys alt+F4
    check "Alt+F4 ends the program" quillex_wait_exit 5
    alive "$QUILLEX_PID" && stop_pid "$QUILLEX_PID"
else
    fail "the strip shows"
    stop_pid "$QUILLEX_PID"
fi

# --- an editor reached through an alternatives link --------------------------
# Debian's gnome-text-editor may be a link to gedit, which takes the encoding.
echo "==> ﾒﾓ帳で開く through gnome-text-editor, an alternatives link to gedit"
ALT="$E2E_TMP/alt"
mkdir -p "$ALT/bin" "$ALT/etc" "$ALT/real"
cp "$FAKE_EDITOR" "$ALT/real/gedit"
ln -s "$ALT/real/gedit" "$ALT/etc/gnome-text-editor"
ln -s "$ALT/etc/gnome-text-editor" "$ALT/bin/gnome-text-editor"
rm -f "$EDITOR_LOG"
spawn QUILLEX_PID env -u QUILLEX_TEXT_EDITOR PATH="$ALT/bin" "$QUILLEX" "$DOC"
if wait_until 15 strip_viewable; then
    menu_from_line ﾒﾓ帳で開く
    check "the linked editor starts" wait_until 5 test -s "$EDITOR_LOG"
    check "... told the encoding by the name gedit knows" \
        test "$(cat "$EDITOR_LOG" 2>/dev/null)" = "--encoding=SHIFT_JIS"$'\n'"$DOC"
    stop_pid "$QUILLEX_PID"
else
    fail "the strip shows"
fi

e2e_finish
