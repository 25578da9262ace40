#!/usr/bin/env bash
# End-to-end: the save's questions in a real X session (Xvfb, openbox,
# trayer), answered with keys: a file changed on disk since it was read, and a
# character code page 932 cannot hold. Checked byte for byte on disk.
# Usage: e2e_save.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"

# A moment in which a wrong write would have happened.
expect_unchanged() {
    settle 0.5
    expect_bytes "$@"
}
e2e_x_session
export XDG_STATE_HOME="$HOME/.local/state"
echo "==> X session on $DISPLAY"

DOC="$FILES/a.txt"
printf 'one\r\ntwo\r\n' >"$DOC"
if ! quillex_start "$DOC"; then
    fail "the strip shows"
    e2e_finish
fi
focus_strip || fail "the strip takes the keyboard focus"

echo "==> a file changed on disk since it was read"
type_text 'X'                                  # "Xone"
printf 'three\r\n' >>"$DOC"                     # another program appends a line
keys ctrl+s
check "Ctrl+S over a file changed on disk asks first" answer Return   # No, the default
expect_unchanged "No writes nothing" 'one\r\ntwo\r\nthree\r\n' "$DOC"
check "No keeps the program" alive "$QUILLEX_PID"
focus_strip && keys ctrl+s
check "asked again while the document is unsaved" answer alt+y
expect_bytes "Yes writes the document over it" 'Xone\r\ntwo\r\n' "$DOC"

echo "==> a character code page 932 cannot hold"
focus_strip && keys End
type_text '😀'                                  # "Xone😀"
keys ctrl+s
check "Ctrl+S with an emoji asks first" answer Return                  # No, the default
expect_unchanged "No writes nothing" 'Xone\r\ntwo\r\n' "$DOC"
focus_strip && keys ctrl+s
check "asked again" answer alt+y
expect_bytes "Yes writes it as \"?\"" 'Xone?\r\ntwo\r\n' "$DOC"

# Saved: closing asks nothing and ends cleanly.
focus_strip && keys alt+F4
check "the saved document closes without a question" quillex_wait_exit 10
check "... cleanly (exit status ${QUILLEX_STATUS:-?})" ended_cleanly
stop_pid "$QUILLEX_PID"
e2e_finish
