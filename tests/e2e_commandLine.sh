#!/usr/bin/env bash
# End-to-end: the command line of the built program (--help, --version, an
# unknown option, "--" before a name) and a session manager's restart, which
# opens the file that was open; in an X session of its own (Xvfb, openbox,
# trayer) with a session manager of its own (tests/e2e/fake_session_manager.c).
# Usage: e2e_commandLine.sh PATH-OF-QUILLEX BUILD-FOLDER
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
BUILD="$(realpath "${2:?build folder}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"

e2e_home
VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")"

# run_in FOLDER ARGS...: the program's standard output in $OUT, its errors in
# $ERR and its status in $STATUS; with no display at all, so that only an
# option that ends the program at once can pass.
run_in() {
    local folder="$1"; shift
    OUT="$(cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$QUILLEX" "$@" 2>"$E2E_TMP/err")"
    STATUS=$?
    ERR="$(cat "$E2E_TMP/err")"
}
no_files_in() { [ -z "$(ls -A "$1")" ]; }
no_session_files() { [ -z "$(find "$HOME" "$FILES" -name '*-session*' -print -quit)" ]; }

echo "==> --help, -h, --version and an unknown option, without a display"
EMPTY="$E2E_TMP/empty"
mkdir -p "$EMPTY"
for option in --help -h; do
    run_in "$EMPTY" "$option"
    check "$option ends with status 0" test "$STATUS" = 0
    check "$option prints the usage on standard output" grep -q '^Usage: quillex \[--\] \[FILE\]$' <<<"$OUT"
    check "... naming -h, --help, --version and --" \
        bash -c 'grep -q -- "-h, --help" <<<"$1" && grep -q -- "--version" <<<"$1" && grep -q "^  -- " <<<"$1"' _ "$OUT"
done
run_in "$EMPTY" --version
check "--version ends with status 0" test "$STATUS" = 0
check "--version prints \"quillex $VERSION\"" test "$OUT" = "quillex $VERSION"
run_in "$EMPTY" --bogus memo.txt
check "an unknown --option ends with status 2" test "$STATUS" = 2
check "... saying so on standard error, with a hint" \
    bash -c 'grep -q "unknown option --bogus" <<<"$1" && grep -q "quillex --help" <<<"$1"' _ "$ERR"
check "... and nothing on standard output" test -z "$OUT"
check "no file is made of any of them" no_files_in "$EMPTY"

e2e_x_session

# saves_with WHAT FILE: "Z" typed at the start of the strip's line and Ctrl+S
# save FILE as Z followed by its old first line.
saves_with() {
    local before expected
    before="$(file_id "$2")"
    expected="Z$(head -c -2 "$2")"
    sleep 1.1                                  # so that a save shows in the mtime
    focus_strip || { fail "$1: the strip takes the focus"; return; }
    keys Home Z ctrl+s
    printf '%s\r\n' "$expected" >"$FILES/expected"
    if wait_until 5 saved_since "$2" "$before"; then
        check_bytes "$1" "$FILES/expected" "$2"
    else
        fail "$1: Ctrl+S saves the file"
    fi
}

# --- "--" ends the options ----------------------------------------------------
echo "==> quillex -- --help opens the file named --help"
WORK="$E2E_TMP/work"
mkdir -p "$WORK"
printf 'help\r\n' >"$WORK/--help"
spawn QUILLEX_PID bash -c "cd '$WORK' && exec '$QUILLEX' -- --help"
if wait_until 15 strip_viewable; then
    pass "the strip shows"
    saves_with "the file --help is open and saved" "$WORK/--help"
    check "no --help.txt is written" test ! -e "$WORK/--help.txt"
    focus_strip && keys alt+F4
    check "Alt+F4 ends the program" quillex_wait_exit 5
else
    fail "the strip shows"
fi
stop_pid "$QUILLEX_PID"

# --- a session manager's save and restart ------------------------------------
echo "==> logged out with a file open, restarted by the session manager"
COMMAND=()
SM="$E2E_TMP/fake_session_manager"
if cc -std=c11 -O1 -o "$SM" "$HERE/e2e/fake_session_manager.c" -lSM -lICE 2>"$E2E_TMP/cc.log"; then
    pass "the session manager builds (libsm-dev)"
else
    fail "the session manager builds (libsm-dev)"; cat "$E2E_TMP/cc.log"; e2e_finish
fi
RESTART="$E2E_TMP/restart.txt"
spawn SM_PID bash -c "exec '$SM' '$RESTART' >'$E2E_TMP/sm.address'"
wait_until 10 test -s "$E2E_TMP/sm.address" || { fail "the session manager listens"; e2e_finish; }
DOC="$FILES/-my notes.txt"
printf 'notes\r\n' >"$DOC"
saves_done() { [ "$(grep -cx '\.' "$RESTART" 2>/dev/null)" = "$1" ]; }
spawn QUILLEX_PID env SESSION_MANAGER="$(head -n 1 "$E2E_TMP/sm.address")" "$QUILLEX" "$DOC"
if wait_until 15 strip_viewable; then
    check "the program saves itself for the session manager at its start" wait_until 10 saves_done 1
    kill -USR1 "$SM_PID"                       # the user logs out
    check "... and at the logout" wait_until 10 saves_done 2
    check "the logout ends the program (nothing to save)" quillex_wait_exit 10
    check "... with status 0" ended_cleanly
    # The restart command set before the last save was done.
    mapfile -t COMMAND < <(awk '/^-$/ {n = 0; next} /^\./ {m = n; for (i = 0; i < n; i++) b[i] = a[i]; next}
                                {a[n++] = $0} END {for (i = 0; i < m; i++) print b[i]}' "$RESTART")
    e2e_log "restart command: ${COMMAND[*]}"
    check "the restart command starts the program" test "${COMMAND[0]:-}" = "$QUILLEX"
    check "... in its session" test "${COMMAND[1]:-}" = "-session" -a -n "${COMMAND[2]:-}"
    check "... on the open file, after --" test "${COMMAND[3]:-}" = "--" -a "${COMMAND[4]:-}" = "$DOC"
    check "... and nothing else" test "${#COMMAND[@]}" = 5
else
    fail "the strip shows"
fi
stop_pid "$QUILLEX_PID"
stop_pid "$SM_PID"

if [ "${#COMMAND[@]}" -ge 1 ]; then
    echo "==> the restart at the next login, from the home folder"
    spawn QUILLEX_PID bash -c 'cd "$HOME" && exec "$@"' _ "${COMMAND[@]}"
    if wait_until 15 strip_viewable; then
        saves_with "the restart opens the file that was open" "$DOC"
        check "no file is made of the session's arguments" no_session_files
        check "LastFile is the file" grep -qxF "LastFile=$DOC" "$XDG_CONFIG_HOME/Quillex.ini"
        focus_strip && keys alt+F4
        check "Alt+F4 ends the program" quillex_wait_exit 5
    else
        fail "the restarted strip shows"
    fi
    stop_pid "$QUILLEX_PID"
fi

e2e_finish
