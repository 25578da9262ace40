#!/usr/bin/env bash
# The half of e2e_inputMethod.sh that runs as the test's user, in its own
# D-Bus session, on the X display it is given: fcitx5 with mozc, the strip
# with Qt's fcitx5 plugin, romaji typed with xdotool, the bytes on disk.
# Usage: inputMethodSession.sh PATH-OF-QUILLEX
set -u
QUILLEX="$1"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=lib.sh
source "$HERE/lib.sh"

export QT_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
TRAY_PID=""   # no tray here: the strip is told from the tray's windows by nothing

# mozc as the one input method beside the keyboard; its first candidate is
# what a fresh profile converts to.
mkdir -p "$XDG_CONFIG_HOME/fcitx5"
cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
PROFILE
fcitx_on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.fcitx.Fcitx5 2>/dev/null | grep -q 'boolean true'
}
spawn FCITX_PID fcitx5 --disable=wayland,waylandim,kimpanel,notificationitem,notifications,ibusfrontend,fcitx4frontend,xim
wait_until 20 fcitx_on_bus || { fail "fcitx5 starts on the session bus"; e2e_finish; }

# ime on|off: the input method of the focused strip; true when it is so.
ime() {
    local want=2
    if [ "$1" = on ]; then fcitx5-remote -o; else fcitx5-remote -c; want=1; fi
    wait_until 5 bash -c "[ \"\$(fcitx5-remote)\" = $want ]"
}

# cp932 TEXT: the bytes of TEXT in code page 932, as printf escapes.
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932 | od -An -tx1 -v | tr -d ' \n' | sed 's/../\\x&/g'; }

# open NAME CONTENT: a file of CONTENT shown in the strip, which has the focus.
open() {
    F="$FILES/$1.txt"
    printf "$2" >"$F"
    quillex_start "$F" && focus_strip || { fail "$1: the strip shows with the focus"; return 1; }
    settle 0.5
}

# save_and_close NAME: Ctrl+S, then Alt+F4 closes without a question.
save_and_close() {
    local before
    before="$(file_id "$F")"
    sleep 1.1
    keys ctrl+s
    wait_until 5 saved_since "$F" "$before" || fail "$1: Ctrl+S writes the file"
    keys alt+F4
    check "$1: the strip closes without a question" quillex_wait_exit 5
    stop_pid "$QUILLEX_PID"
}

# panel_top: the top edge of fcitx5's candidate (input panel) window.
panel_top() {
    local w x y gw gh
    for w in $(xdotool search --onlyvisible --class fcitx 2>/dev/null); do
        read -r x y gw gh <<<"$(win_geometry "$w")"
        [ -n "$gh" ] && [ "$gw" -gt 40 ] && { echo "$y"; return 0; }
    done
    return 1
}
strip_bottom() { local x y w h; read -r x y w h <<<"$(win_geometry "$(strip_window)")"; echo $((y + h)); }
# Just below the row shown (a pixel of rounding allowed), not a row further down.
panel_below_strip() {
    local top bottom
    top="$(panel_top)" && bottom="$(strip_bottom)" && [ "$top" -ge "$bottom" ] && [ "$top" -le $((bottom + 1)) ]
}

# --- 1. a composition past the end of the shown row ---------------------
echo "==> a long composition at the end of a line"
long=abcdefghijklmnopqrst
if open long "$long\r\nnext\r\n" && keys End && ime on; then
    xdotool type --delay 60 kyouhaiitenkidesunesanponiikimasenka
    settle 1
    check "long: the candidate window opens just below the strip (at $(panel_top), strip ends at $(strip_bottom))" \
        wait_until 5 panel_below_strip
    grab "$FILES/long-composing.png" 0 0 700 80
    keys space
    settle 1
    grab "$FILES/long-converted.png" 0 0 700 80
    keys Return
    save_and_close long
    expect_bytes "long: the converted phrase ends the line on disk" \
        "$(cp932 "${long}今日はいい天気ですね散歩に行きませんか")\r\nnext\r\n" "$F"
else
    fail "long: the input method comes on"
    stop_pid "$QUILLEX_PID"
fi

# --- 2. a commit that holds a line break (fcitx5's clipboard history) ----
echo "==> a commit with a line break"
for form in crlf lf; do
    # Ctrl+Down then goes to the line the commit began: the file's lines
    # are the strip's (a LF kept inside the line looks the same on disk).
    if [ $form = crlf ]; then content='xy\r\nz\r\n' expected='xAB\r\n!CDy\r\nz\r\n'
    else content='xy\nz\n' expected='xAB\n!CDy\nz\n'; fi
    printf 'AB\nCD' | xclip -selection clipboard -loops 1 >/dev/null 2>&1 &
    settle 0.5
    if open "clip-$form" "$content" && keys Home Right; then
        keys ctrl+semicolon
        settle 1
        keys 1
        settle 0.5
        keys ctrl+Down exclam
        save_and_close "clip-$form"
        expect_bytes "clip-$form: AB LF CD from the clipboard history splits the line as Ctrl+V does" "$expected" "$F"
    else
        stop_pid "$QUILLEX_PID"
    fi
done

# --- 3. each conversion is one undo step ----------------------------------
echo "==> Ctrl+Z after conversions"
if open undo '\r\n' && ime on; then
    xdotool type --delay 60 nihongo; keys space Return
    xdotool type --delay 60 henkan; keys space Return
    keys ctrl+z
    save_and_close undo
    expect_bytes "undo: Ctrl+Z takes back 変換 alone" "$(cp932 日本語)\r\n" "$F"
else
    stop_pid "$QUILLEX_PID"
fi
if open undo-ascii '\r\n' && ime off; then
    xdotool type --delay 60 abc
    ime on && { xdotool type --delay 60 nihongo; keys space Return; }
    keys ctrl+z
    save_and_close undo-ascii
    expect_bytes "undo-ascii: Ctrl+Z takes back the conversion, not the letters before it" 'abc\r\n' "$F"
else
    stop_pid "$QUILLEX_PID"
fi

# --- 4. closing while composing ------------------------------------------
echo "==> Alt+F4 while composing"
if open composing '\r\n' && ime on; then
    xdotool type --delay 60 nihongo; keys space Return
    xdotool type --delay 60 henkann
    settle 0.5
    keys alt+F4
    if answer Return; then
        check "composing: the strip ends after the save" quillex_wait_exit 5
        expect_bytes "composing: the file holds the composition too" "$(cp932 日本語へんかん)\r\n" "$F"
    else
        fail "composing: closing asks whether to save"
    fi
    stop_pid "$QUILLEX_PID"
else
    stop_pid "$QUILLEX_PID"
fi

# mozc_server leaves fcitx5 to run on its own: the one started for this home
# ends with the script.
for p in $(pgrep -u "$(id -u)" -x mozc_server); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "HOME=$HOME" && E2E_PIDS+=("$p")
done

# The pictures, for the script that started this one to keep.
mkdir -p "$HOME/shots" && cp "$FILES"/*.png "$HOME/shots/" 2>/dev/null
e2e_finish
