#!/usr/bin/env bash
# End-to-end: files in their own form. The built quillex in an X session of
# its own (Xvfb, openbox, trayer), driven with xdotool and checked on disk:
# UTF-8, UTF-16 and LF-ended files survive open-and-save byte for byte, and
# Japanese typed into a UTF-8 file with LF line ends is saved as UTF-8 with LF.
# Usage: e2e_encoding.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"


unhex() { printf '%b' "$(sed 's/../\\x&/g' <<<"$1")"; }
hex() { printf "$1" | od -An -tx1 | tr -d ' \n'; }

e2e_x_session

# save_and_check NAME FILE EXPECTED-FILE: Ctrl+S, then the bytes on disk.
save_and_check() {
    local before
    before="$(file_id "$2")"
    sleep 1.1                     # so that a rewrite shows in the mtime's seconds too
    focus_strip && keys ctrl+s
    if wait_until 5 saved_since "$2" "$before"; then
        check_bytes "$1" "$3" "$2"
    else
        fail "$1: Ctrl+S writes the file"
    fi
}

# quit: Alt+F4 on a saved document ends the program cleanly.
quit() {
    focus_strip && keys alt+F4
    if quillex_wait_exit 5 && ended_cleanly; then
        return 0
    fi
    fail "$1: Alt+F4 on a saved document ends the program cleanly (status ${QUILLEX_STATUS:-none})"
    stop_pid "$QUILLEX_PID"
}

# --- 1. files that survive open-and-save in their own form -----------------
roundtrip() {
    local name="$1" f="$FILES/$1.txt"
    unhex "$2" >"$f"
    unhex "$3" >"$FILES/$name.expected"
    if ! quillex_start "$f"; then fail "$name: the strip shows"; stop_pid "$QUILLEX_PID"; return; fi
    save_and_check "$name: open and save gives the expected bytes" "$f" "$FILES/$name.expected"
    quit "$name"
}

echo "==> open and save unchanged files"
t="$(hex '日本語\nｶﾅ①😀\n\nabc\n')"
roundtrip utf8-lf "$t" "$t"
t="efbbbf$(hex '一\r\n二\n三\r\n')"
roundtrip utf8-bom "$t" "$t"
# A mark before bytes that are no UTF-8 (a cut-off sequence, 0xFF): kept.
t="efbbbf$(hex 'a')e381$(hex '\n')ff$(hex '\n')"
roundtrip utf8-bom-damaged "$t" "$t"
t="fffe$(printf '日本\r\nx\r\n' | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n')"
roundtrip utf16le "$t" "$t"
t="$(printf 'かな漢字\nabc\n' | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -d ' \n')"
roundtrip cp932-lf "$t" "$t"
roundtrip utf8-no-final-end "$(hex 'é\nñ')" "$(hex 'é\nñ\n')"

# --- 2. typing Japanese into a UTF-8 file with LF line ends -----------------
echo "==> typing into a UTF-8 file with LF line ends"
DOC="$FILES/doc.txt"
printf '一行目\n二行目\n' >"$DOC"
if quillex_start "$DOC"; then
    pass "a UTF-8 LF file on the command line: the strip shows"
    focus_strip || fail "the strip takes the keyboard focus"
    type_text '日本語'            # line 1, at its start
    keys Down End                  # each LF ends a line: line 2 is its own
    type_text 'です'
    keys Return
    type_text 'ok'
    printf '日本語一行目\n二行目です\nok\n' >"$FILES/doc.expected"
    save_and_check "typed Japanese, a split line: saved as UTF-8 with LF" "$DOC" "$FILES/doc.expected"
    quit "the edited file"
else
    fail "a UTF-8 LF file on the command line: the strip shows"
    stop_pid "$QUILLEX_PID"
fi

e2e_finish
