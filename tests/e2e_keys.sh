#!/usr/bin/env bash
# End-to-end: the line keys that share their work with the text box, typed with
# modifiers held in a real X session (Xvfb, openbox, trayer) and checked on
# disk: the Backspace join removes exactly the joining blank and marks the
# document changed; Delete and keypad Enter with modifiers; the middle-click
# paste of the X selection and the line-range copy around it.
# Usage: e2e_keys.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"


e2e_x_session

# expect NAME BYTES FILE: FILE holds exactly BYTES (printf escapes).
expect() {
    printf "$2" >"$FILES/$1.expected"
    check_bytes "$1: the file holds the expected bytes" "$FILES/$1.expected" "$3"
}

# edit_and_save NAME CONTENT KEYS...: a file of CONTENT, the keys typed in
# the strip, then Ctrl+S; true when the file was written.
edit_and_save() {
    local name="$1" content="$2" f="$FILES/$1.txt" before; shift 2
    printf "$content" >"$f"
    quillex_start "$f" || { fail "$name: the strip shows"; stop_pid "$QUILLEX_PID"; return 1; }
    before="$(file_id "$f")"
    sleep 1.1                     # so that a rewrite shows in the mtime's seconds too
    focus_strip && keys "$@" ctrl+s
    wait_until 5 saved_since "$f" "$before" || { fail "$name: Ctrl+S writes the file"; return 1; }
}

# close_unchanged NAME: Alt+F4 ends the program at once, without a question.
close_unchanged() {
    focus_strip && keys alt+F4
    check "$1: an unchanged document closes without a question" quillex_wait_exit 5
    check "$1: ... cleanly (status ${QUILLEX_STATUS:-none})" ended_cleanly
    stop_pid "$QUILLEX_PID"
}

# --- 1. the Backspace join with modifiers, saved with Ctrl+S -----------------
echo "==> Backspace join, Ctrl+S"
for mods in "" ctrl+ alt+ shift+ ctrl+shift+ alt+shift+; do
    name="join-${mods:-plain+}backspace"
    if edit_and_save "$name" 'hello world\r\ncd\r\n' Down "${mods}BackSpace"; then
        expect "$name" 'hello worldcd\r\n' "$FILES/$name.txt"
        close_unchanged "$name"
    else
        stop_pid "$QUILLEX_PID"
    fi
done

# --- 2. the join marks the document changed: closing asks --------------------
echo "==> Backspace join, then closing"
for mods in ctrl+ alt+ ctrl+shift+; do
    name="close-after-${mods}backspace"
    f="$FILES/$name.txt"
    printf 'hello world\r\ncd\r\n' >"$f"
    if ! quillex_start "$f"; then fail "$name: the strip shows"; stop_pid "$QUILLEX_PID"; continue; fi
    focus_strip && keys Down "${mods}BackSpace" alt+F4
    if wait_until 5 dialog_window >/dev/null; then
        pass "$name: closing asks the save question"
        keys Return                                         # はい, the default
        check "$name: Yes saves and ends the program" quillex_wait_exit 10
        expect "$name" 'hello worldcd\r\n' "$f"
    else
        fail "$name: closing asks the save question"
    fi
    stop_pid "$QUILLEX_PID"
done

# --- 3. Delete and Enter with modifiers, keypad keys ---------------------------
echo "==> Delete join and Enter split with modifiers"
if edit_and_save delete-joins 'hello world\r\ncd\r\nef\r\n' End ctrl+Delete End alt+shift+Delete; then
    expect delete-joins 'hello worldcdef\r\n' "$FILES/delete-joins.txt"
    close_unchanged delete-joins
else
    stop_pid "$QUILLEX_PID"
fi
# NumLock is off in the fresh X server: KP_Delete is the keypad's Delete.
if edit_and_save delete-keypad 'ab\r\ncd\r\n' End ctrl+KP_Delete; then
    expect delete-keypad 'abcd\r\n' "$FILES/delete-keypad.txt"
    close_unchanged delete-keypad
else
    stop_pid "$QUILLEX_PID"
fi
if edit_and_save enter-splits 'hello world\r\n' Right Right Right Right Right ctrl+Return \
    End alt+KP_Enter ctrl+shift+KP_Enter; then
    expect enter-splits 'hello\r\n world\r\n\r\n\r\n' "$FILES/enter-splits.txt"
    close_unchanged enter-splits
else
    stop_pid "$QUILLEX_PID"
fi

# --- 4. middle-click paste and the line-range copy ----------------------------
# "ab" is selected (the X selection), a Ctrl+click on line 1 marks the range,
# Ctrl+middle click on line 2 pastes "ab" there and leaves the range alone,
# the Ctrl+click that follows copies lines 1 and 2, and Ctrl+V shows what.
echo "==> middle-click paste and the range copy"
f="$FILES/middle.txt"
printf 'ab\r\ncd\r\n' >"$f"
if quillex_start "$f"; then
    before="$(file_id "$f")"
    w="$(strip_window)"
    read -r _ _ sw sh <<<"$(win_geometry "$w")"
    focus_strip && keys shift+End
    xdotool mousemove --window "$w" $((sw - 3)) $((sh / 2)) sleep 0.2 keydown ctrl click 1 keyup ctrl
    settle 0.3
    focus_strip && keys Down
    xdotool mousemove --window "$w" $((sw - 3)) $((sh / 2)) sleep 0.2 keydown ctrl click 2 keyup ctrl
    settle 0.3
    xdotool mousemove --window "$w" $((sw - 3)) $((sh / 2)) sleep 0.2 keydown ctrl click 1 keyup ctrl
    settle 0.3
    focus_strip && keys End ctrl+v ctrl+s
    if wait_until 5 saved_since "$f" "$before"; then
        # Line 2 became "cdab"; the copy was lines 1 and 2, pasted after it.
        expect middle-click 'ab\r\ncdabab\r\ncdab\r\n' "$f"
    else
        fail "middle-click: Ctrl+S writes the file"
    fi
    close_unchanged middle-click
else
    fail "middle-click: the strip shows"
    stop_pid "$QUILLEX_PID"
fi

e2e_finish
