#!/usr/bin/env bash
# End-to-end: find in a 300,000-line file (Ctrl+F, F3 and its wrap, the
# not-found box), Ctrl+G, the tray
# tip's unsaved mark coming with an edit and going with a save, a recent file
# reopened at the line it was left on, and the tray icon's left click showing
# a hidden strip and hiding it again.
# Usage: e2e_findRecent.sh PATH-OF-QUILLEX BUILD-FOLDER
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"

export QUILLEX_TRAY_TIP="$E2E_TMP/tray-tip.txt"
tip_is() { [ "$(cat "$QUILLEX_TRAY_TIP" 2>/dev/null)" = "$1" ]; }
line_of() { sed -n "$2p" "$1" | iconv -f CP932 -t UTF-8 | tr -d '\r'; }
has_tray_icon() { tray_icon >/dev/null; }

e2e_x_session

# --- find across 300,000 lines ------------------------------------------------
BIG="$FILES/big.txt"
{
    echo "first"
    echo "a ＴＡＲＧＥＴ b"
    seq 3 299999 | sed 's/^/line /'
    echo "end ｔａｒｇｅｔ"
} | iconv -f UTF-8 -t CP932 | sed 's/$/\r/' >"$BIG"

echo "==> find"
if quillex_start "$BIG"; then
    focus_strip || fail "the strip takes the keyboard focus"
    check "the tray tip names the file, unmarked" wait_until 5 tip_is "big.txt"
    keys ctrl+f
    if wait_until 10 window_named "検索" >/dev/null; then
        pass "Ctrl+F opens the find dialog"
        type_text 'target'
        keys Return
        wait_until 5 no_window_named "検索"
    else
        fail "Ctrl+F opens the find dialog"
    fi
    keys F3                        # on to the last line, 300,000
    type_text 'Q'                  # the match is selected: Q takes its place
    check "typing marks the tray tip" wait_until 5 tip_is "big.txt *"
    keys F3                        # wraps to line 2
    type_text 'W'
    before="$(file_id "$BIG")"
    sleep 1.1
    keys ctrl+s
    wait_until 10 saved_since "$BIG" "$before" || fail "Ctrl+S writes the file"
    check "the first match, at line 2, found and selected" [ "$(line_of "$BIG" 2)" = "a W b" ]
    check "F3 found the match on line 300,000 (full-width in the file, folded)" \
        [ "$(line_of "$BIG" 300000)" = "end Q" ]
    check "the save takes the mark away" wait_until 5 tip_is "big.txt"
    check "the lines between are untouched" [ "$(wc -l <"$BIG")" = 300000 ]
    # Ctrl+G goes to a line; with both matches typed over, Shift+F3 finds none.
    keys ctrl+g
    if wait_until 10 window_named "行ヘｼﾞｬﾝﾌﾟ" >/dev/null; then
        pass "Ctrl+G opens the go-to-line dialog"
        type_text '299999'
        keys Return
        wait_until 5 no_window_named "行ヘｼﾞｬﾝﾌﾟ"
    else
        fail "Ctrl+G opens the go-to-line dialog"
    fi
    type_text 'G'
    keys shift+F3
    check "Shift+F3 with no match left: the not-found box" answer Return
    before="$(file_id "$BIG")"
    sleep 1.1
    keys ctrl+s
    wait_until 10 saved_since "$BIG" "$before" || fail "Ctrl+S writes the file again"
    check "Ctrl+G went to line 299,999" [ "$(line_of "$BIG" 299999)" = "Gline 299999" ]
    keys Down                      # where the file is left
    keys alt+F4
    quillex_wait_exit 10 || { fail "Alt+F4 ends the program"; stop_pid "$QUILLEX_PID"; }
else
    fail "the 300,000-line file: the strip shows"
fi

# --- a recent file, reopened at its line ------------------------------------
echo "==> recent files"
SMALL="$FILES/small.txt"
printf 's1\r\ns2\r\ns3\r\ns4\r\n' >"$SMALL"
if quillex_start "$SMALL"; then
    focus_strip
    keys Down Down                 # line 3; small.txt is left there at the exit
    keys alt+F4
    quillex_wait_exit 10 || { fail "Alt+F4 ends the program"; stop_pid "$QUILLEX_PID"; }
fi
if quillex_start "$BIG"; then
    focus_strip
    menu_from_line "最近使ったﾌｧｲﾙ" "$SMALL" || fail "the recent files' submenu lists small.txt"
    check "the recent file is open" wait_until 5 tip_is "small.txt"
    focus_strip
    type_text 'R'
    before="$(file_id "$SMALL")"
    sleep 1.1
    keys ctrl+s
    wait_until 10 saved_since "$SMALL" "$before" || fail "Ctrl+S writes small.txt"
    expect_bytes "small.txt reopened at line 3, where it was left" 's1\r\ns2\r\nRs3\r\ns4\r\n' "$SMALL"

    # --- the tray icon's left click ---------------------------------------
    echo "==> the tray icon's left click"
    focus_strip && keys Escape
    check "Escape hides the strip" wait_until 5 strip_unmapped
    if wait_until 10 has_tray_icon; then
        click_window "$(tray_icon)" 1
        check "a left click on the tray icon shows the hidden strip" wait_until 5 strip_viewable
        settle 0.5
        click_window "$(tray_icon)" 1
        check "a second left click hides it again" wait_until 5 strip_unmapped
        click_window "$(tray_icon)" 1
        check "and a third shows it" wait_until 5 strip_viewable
    else
        fail "the tray icon is in the tray"
    fi
    focus_strip && keys alt+F4
    quillex_wait_exit 10 || { fail "Alt+F4 ends the program"; stop_pid "$QUILLEX_PID"; }
fi

e2e_finish
