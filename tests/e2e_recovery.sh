#!/usr/bin/env bash
# End-to-end: typing survives a SIGKILL (the next start offers it back and the
# question is answered with a key), and Ctrl+Z takes back an Enter split and a
# Backspace join, in a real X session (Xvfb, openbox, trayer). Checked byte
# for byte on disk after each save.
# Usage: e2e_recovery.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"

journals() { find "$XDG_STATE_HOME/Quillex" -maxdepth 1 -name 'journal-*' 2>/dev/null; }
no_journal() { [ -z "$(journals)" ]; }
one_journal() { [ "$(journals | wc -l)" = 1 ]; }
journal_private() { [ "$(stat -c %a "$(journals | head -n 1)")" = 600 ] && [ "$(stat -c %a "$XDG_STATE_HOME/Quillex")" = 700 ]; }

e2e_x_session
export XDG_STATE_HOME="$HOME/.local/state"
echo "==> X session on $DISPLAY"

# UTF-8 (a byte above 0x7F), so that every character typed can be saved.
DOC="$FILES/a.txt"
printf 'one\r\ntw\xc3\xb6\r\n' >"$DOC"
quillex_start "$DOC" || { fail "the strip shows"; e2e_finish; }
focus_strip || fail "the strip takes the keyboard focus"

echo "==> typing, then SIGKILL"
type_text 'abc'
keys Return
type_text 'déf'                                # "abc", "défone", "twö"
settle 2.5                                     # journalled within 2 s of the last key
kill -KILL "$QUILLEX_PID"
quillex_wait_exit 10
check "the journal is left behind" one_journal
check "... private (0600 in a 0700 folder)" journal_private
expect_bytes "the file is as it was" 'one\r\ntw\xc3\xb6\r\n' "$DOC"

echo "==> the next start offers it back"
spawn QUILLEX_PID "$QUILLEX"
check "the question is answered with Return (Yes)" answer Return
wait_until 15 strip_window >/dev/null
focus_strip || fail "the strip takes the keyboard focus"
check "the journal stays until the text is saved" one_journal
keys ctrl+s
expect_bytes "the recovered text saved" 'abc\r\nd\xc3\xa9fone\r\ntw\xc3\xb6\r\n' "$DOC"
check "saved: the journal is gone" no_journal

echo "==> Ctrl+Z takes back a split and a join"
focus_strip && keys Return                      # "abc", "dé", "fone", "twö"
keys ctrl+z ctrl+s
expect_bytes "the split undone" 'abc\r\nd\xc3\xa9fone\r\ntw\xc3\xb6\r\n' "$DOC"
keys Home BackSpace ctrl+s                      # "abcdéfone", "twö"
expect_bytes "the join saved" 'abcd\xc3\xa9fone\r\ntw\xc3\xb6\r\n' "$DOC"
keys ctrl+z ctrl+s
expect_bytes "the join undone" 'abc\r\nd\xc3\xa9fone\r\ntw\xc3\xb6\r\n' "$DOC"
keys ctrl+y ctrl+s
expect_bytes "and redone with Ctrl+Y" 'abcd\xc3\xa9fone\r\ntw\xc3\xb6\r\n' "$DOC"

echo "==> a normal end leaves no journal"
keys End
type_text 'x'
settle 2.5
check "typing is journalled" one_journal
keys ctrl+z                                     # back to the state saved
keys alt+F4
check "undone to the saved text, closing asks nothing" quillex_wait_exit 10
check "... cleanly (exit status ${QUILLEX_STATUS:-?})" ended_cleanly
check "no journal after the end" no_journal
expect_bytes "the file is the last save" 'abcd\xc3\xa9fone\r\ntw\xc3\xb6\r\n' "$DOC"
stop_pid "$QUILLEX_PID"
e2e_finish
