#!/usr/bin/env bash
# End-to-end: a line far longer than the rows the text box holds, and a
# document of many lines. The built quillex in an X session of its own (Xvfb,
# openbox, trayer), driven with xdotool: keys at both ends of a
# 2,000,000-character Japanese line, Up and Down across its rows and into the
# lines around it, an undo; line breaks typed and joined at both ends of
# 300,000 lines, with the go-to-line dialog between; then the bytes on disk.
# Usage: e2e_longLine.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"

e2e_x_session

# save_and_check "what" EXPECTED: Ctrl+S (a second after the last key, so the
# file's time shows the save), then the file holds exactly EXPECTED.
save_and_check() {
    local before
    before="$(file_id "$DOC")"
    sleep 1.1
    keys ctrl+s
    if wait_until 20 saved_since "$DOC" "$before"; then
        wait_until 5 cmp -s "$2" "$DOC"
        check_bytes "$1" "$2" "$DOC"
    else
        fail "$1: Ctrl+S writes the file"
    fi
}

# go_to_line N: the go-to-line dialog from the menu takes N and closes, and
# the strip has the keys again.
go_to_line() {
    menu_from_line 指定行へｼﾞｬﾝﾌﾟ
    wait_until 5 window_named '行ヘｼﾞｬﾝﾌﾟ' >/dev/null || return 1
    xdotool windowactivate --sync "$(window_named '行ヘｼﾞｬﾝﾌﾟ')" >/dev/null 2>&1
    type_text "$1"
    keys Return
    wait_until 3 no_window_named '行ヘｼﾞｬﾝﾌﾟ' && focus_strip
}

DOC="$FILES/long.txt"
# 105,264 times a sentence of 19 characters: 2,000,016 characters.
line="$(yes '日本語の文章を一行に長く書き続けると、' | head -n 105264 | tr -d '\n')"
printf 'first\n%s\nlast\n' "$line" >"$DOC"
printf 'first\na%sz\nlast!\n' "$line" >"$FILES/long.expected"
unset line

if quillex_start "$DOC"; then
    pass "a file with a 2,000,000-character line: the strip shows"
    focus_strip || fail "the strip takes the keyboard focus"
    keys Home Down                # from the first line into the long one, at its start
    type_text 'a'
    keys ctrl+End                 # the long line's end, far outside the rows held
    type_text 'zq'
    keys ctrl+z                   # the run of typing "zq" undone
    type_text 'z'
    keys Up Up Down Down          # rows of the long line, back to its last row
    keys Down End                 # the line after it
    type_text '!'
    save_and_check "keys at both ends of the long line, an undo and a line after it: saved" \
        "$FILES/long.expected"
    focus_strip && keys alt+F4
    if quillex_wait_exit 10 && ended_cleanly; then
        pass "Alt+F4 on the saved document ends the program cleanly"
    else
        fail "Alt+F4 on the saved document ends the program cleanly (status ${QUILLEX_STATUS:-none})"
        stop_pid "$QUILLEX_PID"
    fi
else
    fail "a file with a 2,000,000-character line: the strip shows"
    stop_pid "$QUILLEX_PID"
fi

# --- line breaks at both ends of 300,000 lines ------------------------------
DOC="$FILES/many.txt"
seq -f 'line %g' 300000 | sed 's/$/\r/' >"$DOC"
# "line 1" split and joined again; a line "x" after line 249,999.
seq -f 'line %g' 300000 | sed 's/^line 249999$/&\r\nx/; s/$/\r/' >"$FILES/many.expected"
if quillex_start "$DOC"; then
    pass "a file of 300,000 lines: the strip shows"
    focus_strip || fail "the strip takes the keyboard focus"
    keys Home Right Right Return          # "li" and "ne 1"
    if go_to_line 250000; then            # "line 249999", one line down since the split
        keys End Return
        type_text 'x'
        go_to_line 2 || fail "the go-to-line dialog takes line 2"   # "ne 1"
        keys Home BackSpace               # joined: "line 1" again
        save_and_check "breaks typed and joined at both ends of 300,000 lines: saved" \
            "$FILES/many.expected"
    else
        fail "the go-to-line dialog takes line 250000 and gives the keys back"
    fi
    stop_pid "$QUILLEX_PID"
else
    fail "a file of 300,000 lines: the strip shows"
    stop_pid "$QUILLEX_PID"
fi

e2e_finish
