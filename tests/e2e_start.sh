#!/usr/bin/env bash
# End-to-end: starting and ending the built quillex in an X session of its own
# (Xvfb, openbox, trayer), driven with xdotool: a termination request while a
# dialog is open, a file on the command line while the strip was hidden at the
# last exit, file names that look like Qt's options, relative names, and the
# save dialog with a folder that does not exist. Also which packages the run
# and test scripts install.
# Usage: e2e_start.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"


ini() { printf '[Settings]\r\n'; printf '%s\r\n' "$@"; }
ini_value() { sed -n "s/^$1=//p" "$XDG_CONFIG_HOME/Quillex.ini" 2>/dev/null | tr -d '\r' | head -n 1; }
# ini_is KEY VALUE: the settings file holds that value (the save writes it
# after the file itself).
ini_is() { [ "$(ini_value "$1")" = "$2" ]; }
# The program's message boxes carry its title.
question() { window_named Quillex; }
no_question() { ! question >/dev/null; }
has_window_named() { window_named "$1" >/dev/null; }
# quit: 終了 from the menu on an unchanged document; true when it ended cleanly.
has_tray_icon() { tray_icon >/dev/null; }
strip_not_shown() { ! strip_viewable; }
quit() { menu_from_line 終了 && quillex_wait_exit 10 && ended_cleanly; }

# --- 1. what run.sh and test.sh install (no X needed) ----------------------
echo "==> the packages of run.sh and test.sh"
RUN_SET="$(bash "$ROOT/scripts/install-deps.sh" run --list)"
TEST_SET="$(bash "$ROOT/scripts/install-deps.sh" test --list)"
for tool in xvfb openbox trayer xdotool clang valgrind linux-perf libbenchmark-dev imagemagick dbus-daemon; do
    check "run.sh does not install the test tool $tool" bash -c "! grep -qxF '$tool' <<<'$RUN_SET'"
    check "test.sh installs $tool" grep -qxF "$tool" <<<"$TEST_SET"
done
for need in cmake ninja-build qt6-base-dev qt6-qpa-plugins fonts-ipafont-gothic; do
    check "run.sh installs $need" grep -qxF "$need" <<<"$RUN_SET"
done
check "test.sh installs everything run.sh does" \
    bash -c "[ -z \"\$(comm -23 <(sort <<<'$RUN_SET') <(sort <<<'$TEST_SET'))\" ]"
check "run.sh asks for the run set" grep -q 'install-deps.sh" run$' "$ROOT/scripts/run.sh"
check "test.sh asks for the test set" grep -q 'install-deps.sh" test$' "$ROOT/scripts/test.sh"

e2e_x_session

# --- 2. SIGTERM while the go-to-line dialog is open -------------------------
echo "==> a termination request during a dialog"
DOC="$FILES/doc.txt"
printf 'abc\r\ndef\r\n' >"$DOC"
rm -f "$XDG_CONFIG_HOME/Quillex.ini"
if quillex_start "$DOC" && wait_until 5 strip_viewable; then
    focus_strip && keys Home
    type_text 'X'                                           # changed: "Xabc"
    menu_from_line 指定行へｼﾞｬﾝﾌﾟ
    if wait_until 5 window_named '行ヘｼﾞｬﾝﾌﾟ' >/dev/null; then
        pass "the go-to-line dialog opens"
        kill -TERM "$QUILLEX_PID"
        settle 1
        check "SIGTERM during the dialog keeps the program" alive "$QUILLEX_PID"
        check "... and the dialog" has_window_named '行ヘｼﾞｬﾝﾌﾟ'
        check "... and asks nothing yet" no_question
        xdotool windowactivate --sync "$(window_named '行ヘｼﾞｬﾝﾌﾟ')" >/dev/null 2>&1
        keys Escape
        check "Escape closes the dialog" wait_until 3 no_window_named '行ヘｼﾞｬﾝﾌﾟ'
        if wait_until 5 question >/dev/null; then
            pass "once the dialog has closed, the kept request asks the save question"
            keys Escape                                     # キャンセル
            check "Cancel closes the question" wait_until 3 no_question
            settle 0.5
            check "Cancel keeps the program running" alive "$QUILLEX_PID"
            check "Cancel writes nothing" test "$(cat "$DOC")" = $'abc\r\ndef\r'
            kill -TERM "$QUILLEX_PID"                       # no dialog open now: asks at once
            if wait_until 5 question >/dev/null; then
                keys Return                                 # はい
                check "Yes saves and ends the program" quillex_wait_exit 10
                check "... cleanly (exit status ${QUILLEX_STATUS:-?})" ended_cleanly
                check "the text typed before the dialog is saved" test "$(cat "$DOC")" = $'Xabc\r\ndef\r'
            else
                fail "a second SIGTERM asks the save question"
            fi
        else
            fail "once the dialog has closed, the kept request asks the save question"
        fi
    else
        fail "the go-to-line dialog opens"
    fi
    stop_pid "$QUILLEX_PID"
else
    fail "a file on the command line: the strip shows"
    stop_pid "$QUILLEX_PID"
fi

# --- 3. a file on the command line shows a strip hidden at the last exit ----
echo "==> start with a file while the saved mode is hidden"
ini 'Window=2' >"$XDG_CONFIG_HOME/Quillex.ini"
if quillex_start "$DOC"; then
    check "a file on the command line shows the strip although Window=2" wait_until 5 strip_viewable
    focus_strip
    check "\"終了\" ends it cleanly" quit
    check "Quillex.ini: Window 0 (通常) afterwards" test "$(ini_value Window)" = 0
else
    fail "a file on the command line: the strip is made"
fi
stop_pid "$QUILLEX_PID"

ini 'Window=2' >"$XDG_CONFIG_HOME/Quillex.ini"
spawn QUILLEX_PID "$QUILLEX"
if wait_until 10 has_tray_icon; then
    settle 1
    check "without a file the saved hidden mode holds" strip_not_shown
    kill -TERM "$QUILLEX_PID"                               # unchanged: ends at once
    if quillex_wait_exit 10 && ended_cleanly; then
        pass "SIGTERM ends the unchanged program cleanly"
    else
        fail "SIGTERM ends the unchanged program cleanly"
    fi
    check "Quillex.ini: Window stays 2" test "$(ini_value Window)" = 2
else
    fail "a start without a file puts its icon in the tray"
fi
stop_pid "$QUILLEX_PID"
rm -f "$XDG_CONFIG_HOME/Quillex.ini"

# --- 4. names that look like Qt's options, relative names --------------------
echo "==> file names that look like Qt's options"
printf 'opt\r\n' >"$FILES/-reverse"
printf 'QWidget { background: red; }\r\n' >"$FILES/x.txt"
printf 'sheet\r\n' >"$FILES/-stylesheet=x.txt"
for name in -reverse -stylesheet=x.txt; do
    pushd "$FILES" >/dev/null
    quillex_start "$name"
    popd >/dev/null
    if wait_until 5 strip_viewable; then
        before="$(cat "$FILES/$name")"
        focus_strip && keys End
        type_text '!'
        keys ctrl+s
        check "$name: the file of that name is opened and saved" \
            wait_until 5 bash -c "[ \"\$(cat -- '$FILES/$name')\" = \"\$(printf '%s!\\r' '${before%$'\r'}')\" ]"
        check "$name: LastFile is its full path" wait_until 5 ini_is LastFile "$FILES/$name"
        check "$name: \"終了\" ends it cleanly" quit
    else
        fail "$name: the strip shows"
    fi
    stop_pid "$QUILLEX_PID"
done

# --- 5. the save dialog refuses a folder that does not exist ----------------
echo "==> the save dialog and a missing folder"
if quillex_start && wait_until 5 strip_viewable; then
    focus_strip
    type_text 'new'
    keys ctrl+s
    if wait_until 5 window_named '名前をつけて保存' >/dev/null; then
        pass "Ctrl+S on an untitled document opens the save dialog"
        xdotool windowactivate --sync "$(window_named '名前をつけて保存')" >/dev/null 2>&1
        keys ctrl+a
        xdotool type --delay 40 "$FILES/nosuch/memo.txt"
        keys Return
        if wait_until 5 question >/dev/null; then
            pass "a name in a missing folder: the dialog says so"
            keys Return                                     # OK
            check "the message closes" wait_until 3 no_question
            check "the save dialog stays open" has_window_named '名前をつけて保存'
            check "nothing is written" test ! -e "$FILES/nosuch"
            xdotool windowactivate --sync "$(window_named '名前をつけて保存')" >/dev/null 2>&1
            keys ctrl+a
            xdotool type --delay 40 "$FILES/memo.txt"
            keys Return
            check "an existing folder: the dialog closes" wait_until 5 no_window_named '名前をつけて保存'
            check "... and the document is saved there" wait_until 5 bash -c "[ \"\$(cat '$FILES/memo.txt' 2>/dev/null)\" = \$'new\\r' ]"
        else
            fail "a name in a missing folder: the dialog says so"
        fi
    else
        fail "Ctrl+S on an untitled document opens the save dialog"
    fi
    check "\"終了\" ends it cleanly" quit
    stop_pid "$QUILLEX_PID"
else
    fail "a start without a file shows the strip"
    stop_pid "$QUILLEX_PID"
fi

e2e_finish
