#!/usr/bin/env bash
# Quillex in a Wayland session: weston nested in Xvfb, first through weston's
# XWayland (what the program picks by itself there), then as a native Wayland
# client. Every key and pointer action goes to Xvfb, so that weston passes it
# on to the window it has given the keyboard or the pointer, as a real seat
# would. Also: the strip's drag moves it under an X window manager that takes
# the move request and does nothing.
# Usage: e2e_wayland.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"

command -v weston >/dev/null || { echo "weston is not installed (scripts/install-deps.sh)"; exit 1; }

e2e_home

# The strip's back colour is the fixed desktop colour, so that its place can
# be read from a screenshot also where no X server knows of the window.
STRIP_RGB="#3A6EA5"
# A place saved by an X11 session, which native Wayland must keep.
settings() { printf '[Settings]\r\nBackColor=2\r\nWindow=0\r\nTop=3000\r\nLeft=1500\r\n' >"$XDG_CONFIG_HOME/Quillex.ini"; }

xvfb_start || exit 1
XVFB="$DISPLAY"
TRAY_PID=""   # no tray host here: no window is in a tray
W_SOCKET="quillex-e2e-$$"
cat >"$E2E_TMP/weston.ini" <<'EOF'
[shell]
panel-position=none
animation=none
close-animation=none
startup-animation=none
focus-animation=none
background-color=0xff000000
[input-method]
path=
EOF
spawn WESTON_PID weston --backend=x11-backend.so --use-pixman --xwayland --socket="$W_SOCKET" \
    --width=1280 --height=800 --config="$E2E_TMP/weston.ini" --log="$E2E_TMP/weston.log"
wait_until 15 grep -qs 'xserver listening on display' "$E2E_TMP/weston.log" \
    || { echo "weston did not start"; cat "$E2E_TMP/weston.log"; exit 1; }
XWAYLAND="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_TMP/weston.log" | tail -n 1)"
e2e_log "Xvfb $XVFB, weston $W_SOCKET, XWayland $XWAYLAND"

# Input through Xvfb. weston's X11 back end moves its pointer by the steps
# of the X pointer, so the two are brought together first: a step to the
# far corner and one back to the near corner leave weston's pointer
# clamped at 0,0 where the X pointer is.
seat() { DISPLAY="$XVFB" xdotool "$@"; }
seat_keys() { seat key --delay 80 "$@"; settle 0.3; }
seat_type() { seat type --delay 80 "$1"; settle 0.3; }
pointer_to() { seat mousemove 1279 799 sleep 0.1 mousemove 0 0 sleep 0.1 mousemove "$1" "$2" sleep 0.3; }
# seat_drag X Y DX DY: presses at X,Y and moves by DX,DY in steps.
seat_drag() {
    local x=$1 y=$2 dx=$3 dy=$4 i
    pointer_to "$x" "$y"
    seat mousedown 1 sleep 0.4
    for i in 1 2 3 4 5 6 7 8; do
        seat mousemove $((x + dx * i / 8)) $((y + dy * i / 8)) sleep 0.08
    done
    seat sleep 0.3 mouseup 1
    settle 0.5
}

# strip_on_screen: "x y w h" of the strip's colour in a screenshot of Xvfb.
strip_on_screen() {
    DISPLAY="$XVFB" import -window root "$E2E_TMP/screen.png" 2>/dev/null || return 1
    convert "$E2E_TMP/screen.png" -fill black +opaque "$STRIP_RGB" -fill white -opaque "$STRIP_RGB" \
        -format '%@' info: 2>/dev/null | sed -n 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/p' | grep .
}
# strip_steady: the strip shows, at the same place in two screenshots.
STRIP_LAST=""
strip_steady() {
    local now w
    now="$(strip_on_screen)" || return 1
    read -r _ _ w _ <<<"$now"
    [ "${w:-0}" -ge 100 ] && [ "$now" = "$STRIP_LAST" ] && return 0
    STRIP_LAST="$now"
    return 1
}

file_is() {
    printf "$2" >"$E2E_TMP/expected"
    cmp -s "$E2E_TMP/expected" "$1" && return 0
    e2e_log "$(basename "$1"): $(od -An -c "$1" | tr -s ' \n' ' ')"
    return 1
}
# frameless X Y W: the rows just above the strip (where a title bar would
# be) show the black desktop.
frameless() {
    [ "$2" -ge 4 ] || return 0
    local max
    max="$(convert "$E2E_TMP/screen.png" -crop "${3}x3+${1}+$(($2 - 3))" +repage -format '%[fx:maxima]' info: 2>/dev/null)"
    e2e_log "brightest pixel above the strip: ${max:-?}"
    awk -v m="${max:-1}" 'BEGIN {exit !(m < 0.05)}'
}

menu_mapped() { menu_window >/dev/null; }

# menu_on_screen X Y: a square below and right of X,Y is drawn, not black.
menu_on_screen() {
    DISPLAY="$XVFB" grab "$E2E_TMP/menu.png" "$1" "$2" 100 100 2>/dev/null && not_blank "$E2E_TMP/menu.png"
}

# menu_shows MODE X Y: menu_on_screen within a while (a nested compositor on
# a busy machine can take seconds to draw); else where the menu's X window is.
# A menu that does not fit below the pointer opens above it.
menu_near() { menu_on_screen "$1" "$2" || menu_on_screen "$1" $(($2 - 120)); }
menu_shows() {
    wait_until 8 menu_near "$2" "$3" && return 0
    [ "$1" = XWayland ] && e2e_log "menu window at $(win_geometry "$(menu_window)") (x y w h), looked at $2,$3"
    return 1
}

# moved_by "x0 y0" "x1 y1" DX DY: the move is DX,DY within a few pixels.
moved_by() {
    local x0 y0 x1 y1
    read -r x0 y0 <<<"$1"; read -r x1 y1 <<<"$2"
    e2e_log "strip from $x0,$y0 to $x1,$y1 (wanted +$3,+$4)"
    (( ${x1:-0} - ${x0:-0} - $3 <= 8 && ${x1:-0} - ${x0:-0} - $3 >= -8
       && ${y1:-0} - ${y0:-0} - $4 <= 8 && ${y1:-0} - ${y0:-0} - $4 >= -8 ))
}

kept_place() {
    grep -qx $'Top=3000\r' "$XDG_CONFIG_HOME/Quillex.ini" && grep -qx $'Left=1500\r' "$XDG_CONFIG_HOME/Quillex.ini"
}

# session_checks MODE: what both kinds of client must do; the strip's place
# comes from the screenshot.
session_checks() {
    local mode="$1" f="$E2E_TMP/$1.txt" x y w h before
    printf 'abc\r\ndef\r\nghi\r\n' >"$f"
    settings
    spawn QUILLEX_PID "$QUILLEX" "$f"
    check "$mode: the strip shows" wait_until 15 strip_steady
    read -r x y w h <<<"$(strip_on_screen)"
    check "$mode: the strip has no frame above it" frameless "$x" "$y" "$w"
    # The keys typed right after the start reach the strip.
    seat_type "wx"
    seat_keys ctrl+s
    check "$mode: keys typed at once reach the strip, Ctrl+S saves them" \
        wait_until 5 file_is "$f" 'wxabc\r\ndef\r\nghi\r\n'

    # A drag on the line number moves the strip.
    before="$x $y"
    seat_drag $((x + 12)) $((y + h / 2)) 150 120
    wait_until 3 strip_steady
    read -r x y w h <<<"$(strip_on_screen)"
    check "$mode: a drag on the line number moves the strip" moved_by "$before" "$x $y" 150 120

    # The menu opens on a right press and closes with a choice: 上書き保存.
    seat_type "v"
    pointer_to $((x + 12)) $((y + h / 2))
    menu_forget
    seat click 3
    settle 0.8
    [ "$mode" = XWayland ] && check "$mode: the menu is mapped on a right press" \
        wait_until 3 menu_mapped
    # On the screen too: the menu opens down and right of the pointer, where
    # the desktop is black.
    check "$mode: the menu shows on the screen" menu_shows "$mode" $((x + 12 + 10)) $((y + h / 2 + 10))
    seat_keys $(menu_keys 上書き保存)
    check "$mode: 上書き保存 from the menu saves" wait_until 5 file_is "$f" 'wxvabc\r\ndef\r\nghi\r\n'
    [ "$mode" = XWayland ] && check "$mode: the menu closes with the choice" \
        no_menu
    # The keys go back to the strip after the menu.
    seat_type "k"
    seat_keys ctrl+s
    check "$mode: after the menu the keys reach the strip again" wait_until 5 file_is "$f" 'wxvkabc\r\ndef\r\nghi\r\n'

    # The go-to-line dialog gets the keys: line 3, then text typed there.
    pointer_to $((x + 12)) $((y + h / 2))
    menu_forget
    seat click 3
    settle 0.8
    seat_keys $(menu_keys 指定行へｼﾞｬﾝﾌﾟ)
    settle 0.8
    seat_type "3"
    seat_keys Return
    settle 0.5
    seat_type "z"
    seat_keys ctrl+s
    check "$mode: the go-to-line dialog gets the keys" wait_until 5 file_is "$f" 'wxvkabc\r\ndef\r\nzghi\r\n'

    # ｳｨﾝﾄﾞｳ → 常に一番上に: the mark (kept in the settings at the end) is
    # on the mode the strip really has.
    pointer_to $((x + 12)) $((y + h / 2))
    menu_forget
    seat click 3
    settle 0.8
    seat_keys $(menu_keys ｳｨﾝﾄﾞｳ 常に一番上に)
    settle 0.5

    # The save question at the end is a message box: Return answers Yes.
    seat_type "q"
    pointer_to $((x + 12)) $((y + h / 2))
    menu_forget
    seat click 3
    settle 0.8
    seat_keys $(menu_keys 終了)
    settle 1
    seat_keys Return
    check "$mode: the save question gets the keys, and the program ends" quillex_wait_exit 20
    check "$mode: ... after saving" file_is "$f" 'wxvkabc\r\ndef\r\nzqghi\r\n'
    # Neither native Wayland nor weston's X window manager (no
    # _NET_WM_STATE_ABOVE) keeps a window on top.
    local kept=0
    check "$mode: 常に一番上に leaves the mark on mode $kept" \
        grep -qx "Window=$kept"$'\r' "$XDG_CONFIG_HOME/Quillex.ini"
    if [ "$mode" = "native Wayland" ]; then
        # Wayland tells a client nothing of its place: the saved one stays.
        check "$mode: the place saved before stays (Top, Left)" kept_place
    fi
    stop_pid "$QUILLEX_PID"
}

# --- native Wayland -----------------------------------------------------------
# (first: a drag through weston's X window manager can leave weston's pointer
# where the X pointer is not, and the native client's move follows weston's)
export WAYLAND_DISPLAY="$W_SOCKET" XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
session_checks "native Wayland"
unset QT_QPA_PLATFORM

# --- XWayland: the program's own choice in a Wayland session -----------------
export DISPLAY="$XWAYLAND" WAYLAND_DISPLAY="$W_SOCKET" XDG_SESSION_TYPE=wayland
session_checks XWayland
# Its X window: a normal one, not transient for the hidden client leader.
printf 'abc\r\n' >"$E2E_TMP/x.txt"
settings
quillex_start "$E2E_TMP/x.txt"
STRIP="$(strip_window)"
check "XWayland: the strip is a normal window" \
    bash -c "xprop -id '$STRIP' _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_NORMAL && ! xprop -id '$STRIP' _NET_WM_WINDOW_TYPE | grep -q UTILITY"
check "XWayland: the strip is transient for no window" \
    bash -c "xprop -id '$STRIP' WM_TRANSIENT_FOR | grep -q 'not found'"
check "XWayland: the strip is undecorated" undecorated "$STRIP"
stop_pid "$QUILLEX_PID"

# --- an X window manager that takes the move request and does nothing ------------
# No window manager runs on Xvfb; the root only claims _NET_WM_MOVERESIZE, so
# Qt asks for a move that never comes.
export DISPLAY="$XVFB" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
stop_pid "$WESTON_PID"
xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_WM_MOVERESIZE
settings
quillex_start "$E2E_TMP/x.txt"
STRIP="$(strip_window)"
read -r x y w h <<<"$(win_geometry "$STRIP")"
seat_drag $((x + 12)) $((y + h / 2)) 150 120
read -r x1 y1 _ _ <<<"$(win_geometry "$(strip_window)")"
check "a window manager that ignores the move: our own move moves the strip" \
    moved_by "$x $y" "$x1 $y1" 150 120
stop_pid "$QUILLEX_PID"

e2e_finish
