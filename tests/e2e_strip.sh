#!/usr/bin/env bash
# End-to-end: the built quillex in an X session of its own (Xvfb, openbox,
# trayer), driven with xdotool and checked on disk and on the X server: editing
# a CP932 file, files that survive open-and-save, the settings file, the window
# modes, the tray icon, the save question on closing, and a screenshot.
# Usage: e2e_strip.sh PATH-OF-QUILLEX BUILD-FOLDER (the picture also goes there)
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
BUILD="$(realpath "${2:-.}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"

TWIPS=15                          # per pixel at the 96 dpi of the test screen

# cp932 TEXT: the text (printf escapes allowed) in code page 932, by iconv.
cp932() { printf "$1" | iconv -f UTF-8 -t CP932; }
ini_value() { sed -n "s/^$1=//p" "$XDG_CONFIG_HOME/Quillex.ini" 2>/dev/null | tr -d '\r' | head -n 1; }
# ini_is KEY NUMBER: the stored value reads as that number.
ini_is() { awk -v a="$(ini_value "$1")" -v b="$2" 'BEGIN {exit !(a != "" && a + 0 == b + 0)}'; }
has_tray_icon() { tray_icon >/dev/null; }
strip_at() { read -r x y _ _ <<<"$(win_geometry "$(strip_window)")"; [ "$x $y" = "$1 $2" ]; }

# quit_by_alt_f4: the window manager's close; true when the program ended
# with status 0.
quit_by_alt_f4() {
    focus_strip && keys alt+F4
    quillex_wait_exit 5 && ended_cleanly
}

e2e_x_session

# --- 1. files that survive open-and-save ------------------------------------
# Each case: the file as written, and the file after Ctrl+S as the file format
# says (every line ended by CR LF; a lone CR ends a line; a lone LF is text;
# bytes that are not CP932 come back as they were).
roundtrip() {
    local name="$1" input="$2" expected="$3" f="$FILES/$1.txt" before
    unhex "$input" >"$f"
    unhex "$expected" >"$FILES/$name.expected"
    if ! quillex_start "$f"; then fail "$name: the strip shows"; stop_pid "$QUILLEX_PID"; return; fi
    before="$(file_id "$f")"
    sleep 1.1                     # so that a rewrite shows in the mtime's seconds too
    focus_strip && keys ctrl+s
    if wait_until 5 saved_since "$f" "$before"; then
        check_bytes "$name: open and save gives the expected bytes" "$FILES/$name.expected" "$f"
    else
        fail "$name: Ctrl+S writes the file"
    fi
    quit_by_alt_f4 || { fail "$name: Alt+F4 on an unchanged document ends the program cleanly (status ${QUILLEX_STATUS:-none})"; stop_pid "$QUILLEX_PID"; }
}
hex() { printf "$1" | od -An -tx1 | tr -d ' \n'; }
unhex() { printf '%b' "$(sed 's/../\\x&/g' <<<"$1")"; }
hex_cp932() { cp932 "$1" | od -An -tx1 | tr -d ' \n'; }

echo "==> open and save unchanged files"
t="$(hex_cp932 'かな漢字ｶﾅ①㈱\r\nabc 123\r\n\r\n～−‖\r\n')"
roundtrip crlf "$t" "$t"
roundtrip lone-cr "$(hex 'a\rb\r\r\nc\r\n')" "$(hex 'a\r\nb\r\n\r\nc\r\n')"
t="$(hex 'a\nb\r\n\nc\n\r\n')"
roundtrip lone-lf "$t" "$t"
roundtrip no-final-end "$(hex_cp932 'abc\r\nいろは')" "$(hex_cp932 'abc\r\nいろは\r\n')"
# 0x80, 0xA0 and 0xFD..0xFF are no CP932 bytes; 0x85 0x40 is an unassigned
# pair; 0x81 before CR is a lead byte without its trail; the file ends in a
# lone lead byte, so it also gains its line end.
roundtrip not-cp932 "4180a042fdfeff0d0a85400d0a810d0a41e0" "4180a042fdfeff0d0a85400d0a810d0a41e00d0a"

# --- 2. editing a CP932 file --------------------------------------------------
echo "==> editing a CP932 file"
DOC="$FILES/doc.txt"
cp932 'あいう\r\nabc\r\n漢字テスト\r\n' >"$DOC"
rm -f "$XDG_CONFIG_HOME/Quillex.ini"
if quillex_start "$DOC"; then
    pass "a CP932 file on the command line: the strip shows"
    focus_strip || fail "the strip takes the keyboard focus"
    # Line 1 "あいう", caret at its start.
    type_text 'X'                    # "Xあいう"
    keys End Delete                                # join "abc": "Xあいうabc", caret at the join
    keys Return                                    # split there again
    type_text '日本'                  # "日本abc", caret after 本
    keys Left Left Right Right                     # inside the line, no line change
    keys Down                                      # "漢字テスト" at column 2
    type_text 'z'                    # "漢字zテスト"
    keys Home BackSpace                            # join: "日本abc漢字zテスト"
    keys Up                                        # column 5 into "Xあいう": its end
    type_text '!'                    # "Xあいう!"
    keys End Right Left                            # to line 2 and back to line 1's end
    keys Home Left                                 # Left at the first line's start: nothing
    keys End Down                                  # line 2, the line saved as LastLine
    keys End Right Delete                          # Right and Delete at the last line's end: nothing
    before="$(file_id "$DOC")"
    keys ctrl+s
    cp932 'Xあいう!\r\n日本abc漢字zテスト\r\n' >"$FILES/doc.expected"
    if wait_until 5 saved_since "$DOC" "$before"; then
        check_bytes "arrows, Enter, Backspace, Delete at line edges, Japanese and ASCII typing, Ctrl+S" \
            "$FILES/doc.expected" "$DOC"
    else
        fail "Ctrl+S writes the edited file"
    fi
    check "the save records LastFile" test "$(ini_value LastFile)" = "$DOC"
    check "the save records LastLine 1" ini_is LastLine 1

    # Size, place, mode and colours, to be written at exit.
    keys ctrl+Right ctrl+Right ctrl+Right           # 5370 + 300 twips
    read -r sx sy _ _ <<<"$(win_geometry "$(strip_window)")"
    xdotool mousemove $((sx + 20)) $((sy + 6)) sleep 0.1 mousedown 1
    settle 0.3                    # the window manager takes the move over
    for step in 1 2 3 4 5; do xdotool mousemove $((sx + 20 + step * 60)) $((sy + 6 + step * 80)) sleep 0.1; done
    xdotool mouseup 1
    check "dragging the line number moves the strip with the pointer" wait_until 3 strip_at $((sx + 300)) $((sy + 400))
    # The README's picture: the strip with a Japanese line in it.
    read -r sx sy sw sh <<<"$(win_geometry "$(strip_window)")"
    grab "$E2E_TMP/strip.png" $(( sx - 12 )) $(( sy - 12 )) $(( sw + 24 )) $(( sh + 24 ))
    if check "a screenshot of the strip with a Japanese line is not blank" not_blank "$E2E_TMP/strip.png"; then
        cp "$E2E_TMP/strip.png" "$BUILD/screenshot.png" 2>/dev/null
        # The committed picture changes only when the strip looks different,
        # not for the caret's blink (a 1 x 13 pixel line).
        changed="$(compare -metric AE "$E2E_TMP/strip.png" "$ROOT/docs/screenshot.png" null: 2>&1 || true)"
        if ! [[ "$changed" =~ ^[0-9]+$ ]] || [ "$changed" -gt 40 ]; then
            mkdir -p "$ROOT/docs" && cp "$E2E_TMP/strip.png" "$ROOT/docs/screenshot.png"
            e2e_log "docs/screenshot.png written"
        fi
    fi

    menu_from_line ｳｨﾝﾄﾞｳ 常に一番上に
    check "\"常に一番上に\" sets _NET_WM_STATE_ABOVE" wait_until 3 strip_has _NET_WM_STATE_ABOVE
    menu_from_line 文字色 白
    menu_from_line 背景色 ﾃﾞｽｸﾄｯﾌﾟ色
    menu_from_line 上下キー
    read -r sx sy sw _ <<<"$(win_geometry "$(strip_window)")"
    e2e_log "strip before exit: x=$sx y=$sy width=$sw"
    LAST_PLACE="$sx $sy $sw"
    menu_from_line 終了
    if quillex_wait_exit 10; then
        pass "\"終了\" on an unchanged document ends the program"
        check "\"終了\" ends it cleanly (exit status ${QUILLEX_STATUS:-?})" ended_cleanly
        check "Quillex.ini: Width" ini_is Width $(( sw * TWIPS ))
        check "Quillex.ini: Width is 300 twips wider after three Ctrl+Right" ini_is Width 5670
        check "Quillex.ini: Top" ini_is Top $(( sy * TWIPS ))
        check "Quillex.ini: Left" ini_is Left $(( sx * TWIPS ))
        check "Quillex.ini: Window 1 (常に一番上に)" ini_is Window 1
        check "Quillex.ini: ForeColor 3 (白)" ini_is ForeColor 3
        check "Quillex.ini: BackColor 2 (ﾃﾞｽｸﾄｯﾌﾟ色)" ini_is BackColor 2
        check "Quillex.ini: UDKey 1" ini_is UDKey 1
        check "Quillex.ini: LastFile" test "$(ini_value LastFile)" = "$DOC"
        check "Quillex.ini: LastLine 1" ini_is LastLine 1
    else
        fail "\"終了\" on an unchanged document ends the program"
        stop_pid "$QUILLEX_PID"
    fi
else
    fail "a CP932 file on the command line: the strip shows"
    stop_pid "$QUILLEX_PID"
fi
[ -f "$XDG_CONFIG_HOME/Quillex.ini" ] && e2e_log "Quillex.ini: $(tr '\r\n' '  ' <"$XDG_CONFIG_HOME/Quillex.ini")"

# --- 3. the next start, the window and the tray ----------------------------
echo "==> the next start restores; window modes, tray, the save question"
if quillex_start "$DOC"; then
    wait_until 5 strip_viewable
    read -r sx sy sw _ <<<"$(win_geometry "$(strip_window)")"
    e2e_log "strip at start: x=$sx y=$sy width=$sw"
    # Where the strip was when the first run ended (the test screen is large
    # enough to hold it anywhere we put it).
    read -r lx ly lw <<<"${LAST_PLACE:-none}"
    check "the next start restores the width" test "$sw" = "${lw:-}"
    check "the next start restores the place" test "$sx $sy" = "${lx:-} ${ly:-}"
    check "the next start restores 常に一番上に" wait_until 3 strip_has _NET_WM_STATE_ABOVE
    check "the window is undecorated (_MOTIF_WM_HINTS)" undecorated "$(strip_window)"
    check "the window skips the taskbar (_NET_WM_STATE_SKIP_TASKBAR)" strip_has _NET_WM_STATE_SKIP_TASKBAR
    check "the tray icon is embedded in trayer" wait_until 5 has_tray_icon

    # The line saved last comes back: a mark typed at once lands in line 2.
    focus_strip
    before="$(file_id "$DOC")"
    keys Home
    type_text '#'
    keys ctrl+s
    cp932 'Xあいう!\r\n#日本abc漢字zテスト\r\n' >"$FILES/doc2.expected"
    wait_until 5 saved_since "$DOC" "$before"
    check_bytes "the next start opens the file at LastLine" "$FILES/doc2.expected" "$DOC"

    menu_from_line ｳｨﾝﾄﾞｳ 通常
    check "\"通常\" leaves _NET_WM_STATE_ABOVE" wait_until 3 strip_lacks _NET_WM_STATE_ABOVE
    check "\"通常\" keeps the window mapped" strip_viewable

    focus_strip && keys Escape
    check "Escape unmaps the window" wait_until 3 strip_unmapped
    if icon="$(tray_icon)"; then
        click_window "$icon" 1
        check "a left click on the tray icon shows the hidden window" wait_until 3 strip_viewable
        settle 0.5
        click_window "$icon" 1
        check "a second left click hides it again" wait_until 3 strip_unmapped
        menu_forget
        click_window "$icon" 3
        if wait_until 5 menu_window >/dev/null; then
            menu_choose ｳｨﾝﾄﾞｳ 通常
            check "\"通常\" from the tray's menu shows the window again" wait_until 3 strip_viewable
            check "the window shown again still skips the taskbar" \
                wait_until 3 strip_has _NET_WM_STATE_SKIP_TASKBAR
        else
            fail "a right click on the tray icon opens the menu"
        fi
    else
        fail "a tray icon to click"
    fi

    # A changed document: closing asks, Cancel keeps program and document.
    wait_until 3 strip_viewable
    focus_strip && keys End
    type_text '?'
    before="$(file_id "$DOC")"
    focus_strip && keys alt+F4
    if wait_until 5 dialog_window >/dev/null; then
        pass "closing a changed document asks the save question"
        keys Escape
        check "Cancel closes the question" wait_until 3 no_dialog
        settle 0.5
        check "Cancel keeps the program" alive "$QUILLEX_PID"
        check "Cancel keeps the strip" strip_viewable
        check "Cancel writes nothing" test "$(file_id "$DOC")" = "$before"
        menu_from_line 終了                                  # asks again
        if wait_until 5 dialog_window >/dev/null; then
            keys Return                                     # はい, the default
            check "Yes saves and ends the program" quillex_wait_exit 10
            check "... cleanly (exit status ${QUILLEX_STATUS:-?})" ended_cleanly
            cp932 'Xあいう!\r\n#日本abc漢字zテスト?\r\n' >"$FILES/doc3.expected"
            check_bytes "the document kept through Cancel is the one saved" "$FILES/doc3.expected" "$DOC"
            check "Quillex.ini: Window 0 after 通常" ini_is Window 0
        else
            fail "\"終了\" on a changed document asks the save question"
        fi
    else
        fail "closing a changed document asks the save question"
    fi
    stop_pid "$QUILLEX_PID"
else
    fail "the second start shows the strip"
    stop_pid "$QUILLEX_PID"
fi

e2e_finish
