# Shared harness of the end-to-end scripts: checks that report and go on, bounded
# waits, an X session of our own (Xvfb, openbox, trayer) in a temporary home,
# and helpers that read the strip's state from the X server. Source it.
# Every process it starts is recorded by pid and ended by the exit trap.

E2E_FAILS=0
E2E_PIDS=()
E2E_TMP="$(mktemp -d "${TMPDIR:-/tmp}/quillex-e2e.XXXXXX")"

e2e_log() { printf '    %s\n' "$*" >&2; }

# The test's own files, and whether a file was written since a look at it.
FILES="$E2E_TMP/files"
mkdir -p "$FILES"
file_id() { stat -c '%i %Y %y' "$1" 2>/dev/null; }
saved_since() { [ "$(file_id "$1")" != "$2" ]; }
E2E_START=$SECONDS
pass() { printf 'PASS %3ds %s\n' $((SECONDS - E2E_START)) "$*"; }
fail() { printf 'FAIL %3ds %s\n' $((SECONDS - E2E_START)) "$*"; E2E_FAILS=$((E2E_FAILS + 1)); }

# check "what" command...: PASS or FAIL, never stops the script.
check() {
    local what="$1"; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# check_bytes "what" expected-file actual-file: byte for byte, with a hex diff.
check_bytes() {
    if cmp -s "$2" "$3"; then
        pass "$1"
    else
        fail "$1"
        e2e_log "expected: $(od -An -tx1 "$2" | tr -s ' \n' ' ')"
        e2e_log "actual:   $(od -An -tx1 "$3" 2>/dev/null | tr -s ' \n' ' ')"
    fi
}

# The whole script stays under five minutes: every wait ends at this deadline
# at the latest, and once it has passed every wait fails at once.
E2E_DEADLINE=$(( $(date +%s%N) + ${E2E_BUDGET:-270} * 1000000000 ))

# wait_until SECONDS command...: polls every 0.1 s; false once the time is up.
wait_until() {
    local deadline=$(( $(date +%s%N) + ${1%.*} * 1000000000 )); shift
    [ "$deadline" -gt "$E2E_DEADLINE" ] && deadline=$E2E_DEADLINE
    while :; do
        "$@" && return 0
        [ "$(date +%s%N)" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

# settle SECONDS: a bounded pause for things the X server cannot tell us about
# (a key stroke that was handled). Always short.
settle() { sleep "${1:-0.3}"; }

# spawn VAR command...: starts a background process, records its pid.
spawn() {
    local var="$1"; shift
    "$@" >>"$E2E_TMP/log.txt" 2>&1 &
    local pid=$!
    E2E_PIDS+=("$pid")
    printf -v "$var" '%s' "$pid"
}

alive() { kill -0 "$1" 2>/dev/null; }

# stop_pid PID: TERM, a bounded wait, then KILL.
stop_pid() {
    local pid="$1"
    alive "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null
    wait_until 3 bash -c "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
}

e2e_cleanup() {
    local i
    for (( i=${#E2E_PIDS[@]}-1; i>=0; i-- )); do stop_pid "${E2E_PIDS[i]}"; done
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM

# e2e_finish: the summary line and the exit status of the script.
e2e_finish() {
    [ "$(date +%s%N)" -ge "$E2E_DEADLINE" ] && fail "the script ran out of its time budget"
    if [ "$E2E_FAILS" -eq 0 ]; then
        echo "==> all checks passed"
        exit 0
    fi
    echo "==> $E2E_FAILS check(s) failed"
    [ -s "$E2E_TMP/log.txt" ] && { echo "--- output of the started programs:"; tail -n 40 "$E2E_TMP/log.txt"; }
    exit 1
}

# --- the X session ------------------------------------------------------

# xvfb_start: Xvfb alone on a display it picks itself; exports DISPLAY.
xvfb_start() {
    # -displayfd hands back a free display number without racing other servers.
    local fifo="$E2E_TMP/displayfd"
    rm -f "$fifo"
    mkfifo "$fifo"
    spawn XVFB_PID bash -c "exec Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>'$fifo'"
    local num=""
    read -r -t 10 num <"$fifo" || true
    [ -n "$num" ] || { echo "Xvfb did not start"; return 1; }
    export DISPLAY=":$num"
    wait_until 10 xdpyinfo >/dev/null 2>&1 || { echo "Xvfb does not answer"; return 1; }
}

# e2e_home: a home, a settings folder and a run-time folder (mode 0700) of
# our own, and no session of the desktop that runs the tests.
e2e_home() {
    export HOME="$E2E_TMP/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_RUNTIME_DIR="$E2E_TMP/run"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORM
    export LC_ALL=C.UTF-8
}

# x_session: Xvfb on a display it picks itself, openbox and trayer, a home and
# a settings folder of our own. Exports DISPLAY, HOME, XDG_CONFIG_HOME.
x_session() {
    e2e_home
    export QT_QPA_PLATFORM=xcb

    xvfb_start || return 1

    spawn WM_PID openbox --sm-disable
    # Generous: CI runs every test at once, and a start then waits its turn.
    wait_until 30 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' \
        || { echo "openbox did not start"; return 1; }
    xsetroot -solid '#4f6f8f' 2>/dev/null || true    # a desktop colour for the screenshots

    spawn TRAY_PID trayer --edge top --align right --widthtype pixel --width 100 \
        --height 24
    if ! wait_until 30 tray_window >/dev/null; then
        # Once more: a tray that lost its start to a busy machine.
        stop_pid "$TRAY_PID"
        spawn TRAY_PID trayer --edge top --align right --widthtype pixel --width 100 \
            --height 24
        wait_until 30 tray_window >/dev/null || { echo "trayer did not start"; return 1; }
    fi
}

# tray_window: trayer's top-level window.
# The session a strip script runs in, or its end with a failure; without a
# session bus, which a start would otherwise try to launch.
e2e_x_session() {
    x_session || { fail "an X session with openbox and trayer starts"; e2e_finish; }
    export DBUS_SESSION_BUS_ADDRESS=disabled:
    echo "==> X session on $DISPLAY"
}

tray_window() { xdotool search --onlyvisible --pid "$TRAY_PID" 2>/dev/null | head -n 1 | grep .; }

# --- Quillex -------------------------------------------------------------

# quillex_start FILE...: starts the program; QUILLEX_PID is its pid.
quillex_start() {
    spawn QUILLEX_PID "$QUILLEX" "$@"
    wait_until 15 strip_window >/dev/null
}

# quillex_wait_exit SECONDS: true when the program has ended in time;
# QUILLEX_STATUS is then its exit status.
quillex_wait_exit() {
    wait_until "$1" bash -c "! kill -0 $QUILLEX_PID 2>/dev/null" || return 1
    wait "$QUILLEX_PID" 2>/dev/null
    QUILLEX_STATUS=$?
}
# ended_cleanly: the program that ended returned 0 (not a crash or abort).
ended_cleanly() { [ "${QUILLEX_STATUS:-}" = 0 ]; }

# win_geometry WID: "x y w h" of the window on the screen.
win_geometry() {
    # No id would make xwininfo wait on standard input.
    [ -n "${1:-}" ] || return 1
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF}
        END {if (w != "") print x, y, w, h}'
}

# strip_window: the strip among the windows of the program, mapped or not:
# wide and one text row high (menus, dialogs and the tray icon are not). A
# toolkit may give the strip a new X window when its flags change, so ask
# again each time rather than keep an id; a mapped one wins.
strip_window() {
    local w gw gh first=""
    for w in $(xdotool search --pid "$QUILLEX_PID" 2>/dev/null); do
        read -r _ _ gw gh <<<"$(win_geometry "$w")"
        [ -n "$gh" ] || continue
        # Ctrl+Left can narrow the strip to about 40 pixels.
        [ "$gw" -ge 30 ] && [ "$gw" -gt $((2 * gh)) ] && [ "$gh" -le 40 ] && ! in_tray "$w" || continue
        is_viewable "$w" && { echo "$w"; return 0; }
        [ -n "$first" ] || first="$w"
    done
    [ -n "$first" ] && echo "$first"
}

# The strip's state, asked anew at each call.
strip_viewable() { local w; w="$(strip_window)" && is_viewable "$w"; }
strip_unmapped() { local w; w="$(strip_window)" && ! is_viewable "$w"; }
strip_has() { local w; w="$(strip_window)" && has_state "$w" "$1"; }
strip_lacks() { local w; w="$(strip_window)" && ! has_state "$w" "$1"; }

# dialog_window: a visible message box or dialog of the program ("Quillex").
dialog_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$QUILLEX_PID" --name '^Quillex$' 2>/dev/null); do
        read -r _ _ gw gh <<<"$(win_geometry "$w")"
        [ -n "$gh" ] && [ "$gh" -gt 40 ] && { echo "$w"; return 0; }
    done
    return 1
}

no_dialog() { ! dialog_window >/dev/null; }

# menu_window: a visible pop-up menu of the program: an override-redirect
# window taller than the strip.
menu_window() {
    local w gh
    for w in $(xdotool search --onlyvisible --pid "$QUILLEX_PID" 2>/dev/null); do
        read -r _ _ _ gh <<<"$(win_geometry "$w")"
        [ -n "$gh" ] && [ "$gh" -gt 40 ] || continue
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && { echo "$w"; return 0; }
    done
    return 1
}
no_menu() { ! menu_window >/dev/null; }

is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
is_unmapped() { ! is_viewable "$1"; }

# net_wm_state WID: the atoms of _NET_WM_STATE, one line.
net_wm_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null; }
has_state() { net_wm_state "$1" | grep -q "$2"; }
lacks_state() { ! has_state "$1" "$2"; }

# undecorated WID: _MOTIF_WM_HINTS asks for no decorations (flags bit 2, value 0).
undecorated() {
    local hints
    hints="$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')"
    [ -n "$hints" ] || return 1
    IFS=, read -r flags _ decorations _ <<<"$hints"
    (( (flags & 2) != 0 && decorations == 0 ))
}

# in_tray WID: the window sits somewhere below trayer's window.
in_tray() {
    local tw
    tw="$(tray_window)" || return 1
    xwininfo -children -tree -id "$tw" 2>/dev/null | grep -q "$(printf '0x%x' "$1")"
}

# tray_icon: the program's icon, embedded in trayer.
tray_icon() {
    local w
    for w in $(xdotool search --pid "$QUILLEX_PID" 2>/dev/null); do
        in_tray "$w" && { echo "$w"; return 0; }
    done
    return 1
}

# click_window WID BUTTON [DX DY]: presses at an offset into the window
# (its centre by default).
click_window() {
    local x y w h
    read -r x y w h <<<"$(win_geometry "$1")"
    local dx="${3:-$((w / 2))}" dy="${4:-$((h / 2))}"
    # No --sync: it waits in vain when the pointer is already there.
    xdotool mousemove $((x + dx)) $((y + dy)) sleep 0.1 click "$2"
}

# focus_strip: gives the strip the keyboard focus without clicking into the text.
focus_strip() {
    local w
    w="$(strip_window)" || return 1
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || xdotool windowfocus --sync "$w" >/dev/null 2>&1
    wait_until 3 bash -c "[ \"\$(xdotool getwindowfocus 2>/dev/null)\" = '$w' ]"
}

# type_text TEXT: types with xdotool. xdotool types a character that has no key
# by rebinding a spare keycode just for it, and a client may read that key
# under the old binding and lose the character; so every character outside
# ASCII first gets a spare keycode of its own, in one keymap change, and the
# client is given a moment to take the new keymap before anything is typed.
E2E_MAPPED=""
type_text() {
    local text="$1" ch ch_hex lines="" code
    local -a free=()
    while read -r ch; do
        [ -n "$ch" ] && [[ "$E2E_MAPPED" != *"$ch"* ]] || continue
        if [ ${#free[@]} -eq 0 ]; then
            mapfile -t free < <(xmodmap -pke | awk 'NF == 3 && $1 == "keycode" && $2 >= 100 {print $2}')
        fi
        [ ${#free[@]} -gt 0 ] || break
        code="${free[0]}"; free=("${free[@]:1}")
        printf -v ch_hex 'U%04X' "'$ch"
        lines+="keycode $code = $ch_hex $ch_hex"$'\n'
        E2E_MAPPED+="$ch"
    done < <(printf '%s' "$text" | grep -o '[^ -~]' | sort -u)
    if [ -n "$lines" ]; then
        printf '%s' "$lines" | xmodmap - && settle 0.5
    fi
    xdotool type --delay 80 "$text"
    settle 0.2
}

# expect_bytes "what" PRINTF-TEXT FILE: the file holds exactly these bytes
# (a save may run once a question has closed: a moment is allowed for it).
expect_bytes() {
    printf "$2" >"$FILES/expected"
    wait_until 5 cmp -s "$FILES/expected" "$3"
    check_bytes "$1" "$FILES/expected" "$3"
}

# window_named TITLE: a visible window of the program (taller than the strip
# and the tray icon) with exactly that title; xdotool's --name also matches
# other dialogs, so the titles are compared here.
window_named() {
    local w gh
    for w in $(xdotool search --onlyvisible --pid "$QUILLEX_PID" 2>/dev/null); do
        read -r _ _ _ gh <<<"$(win_geometry "$w")"
        [ -n "$gh" ] && [ "$gh" -gt 40 ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] &&
            { echo "$w"; return 0; }
    done
    return 1
}
no_window_named() { ! window_named "$1" >/dev/null; }

# answer KEY...: a question is shown; the keys answer it and it closes.
answer() {
    wait_until 10 dialog_window >/dev/null || return 1
    settle 0.3
    xdotool key --delay 100 "$@"
    wait_until 5 no_dialog
}

# keys KEY...: key strokes to the window that has the focus, one at a time.
keys() { xdotool key --delay 60 "$@"; settle 0.2; }

# --- menu items by caption ---------------------------------------------
# The program writes its menu's items to this file each time the menu opens:
# level (1 for a submenu's items), "y" where the arrow keys stop, the
# caption. The keys that choose an item are counted from it, so a new item
# or the file's name at the top moves nothing in a script.
export QUILLEX_MENU_CAPTIONS="$E2E_TMP/menu-captions.txt"

# menu_forget: before the menu opens, so that only its own captions are read.
menu_forget() { rm -f "$QUILLEX_MENU_CAPTIONS"; }

# menu_keys CAPTION [ITEM]: the keys that choose CAPTION (and ITEM of its
# submenu) in the menu that has just opened, Return included.
menu_keys() {
    wait_until 5 test -s "$QUILLEX_MENU_CAPTIONS" || { e2e_log "the menu wrote no captions"; return 1; }
    awk -F '\t' -v top="$1" -v item="${2-}" '
        $1 == 0 { inTop = ($3 == top && !found) }
        $1 == 0 && $2 == "y" { n++; if ($3 == top && !found) { found = 1; k = n } }
        $1 == 1 && inTop && $2 == "y" { m++; if ($3 == item && !j) j = m }
        END {
            if (!found || (item != "" && !j)) exit 1
            # Up from no active item takes the last one, Down the first.
            if (k <= n - k + 1) { for (i = 0; i < k; i++) keys = keys "Down " }
            else { for (i = 0; i < n - k + 1; i++) keys = keys "Up " }
            if (item != "") { keys = keys "Right "; for (i = 1; i < j; i++) keys = keys "Down " }
            print keys "Return"
        }' "$QUILLEX_MENU_CAPTIONS" && return 0
    e2e_log "no menu item \"$1${2:+ > $2}\" that the arrow keys reach, in: $(cut -f 3 "$QUILLEX_MENU_CAPTIONS" | tr '\n' '|')"
    return 1
}

# menu_choose CAPTION [ITEM]: chooses in the menu that has just opened.
menu_choose() {
    local k
    wait_until 5 menu_window >/dev/null || return 1
    k="$(menu_keys "$@")" || return 1
    # shellcheck disable=SC2086
    xdotool key --delay 150 $k
    wait_until 3 no_menu
}

# menu_from_line CAPTION [ITEM]: opens the pop-up menu from the line number
# and chooses CAPTION, or ITEM of the submenu CAPTION.
menu_from_line() {
    local w
    w="$(strip_window)" || return 1
    menu_forget
    click_window "$w" 3 20 6        # on the line number, also when "u"/"d" show
    menu_choose "$@"
}

# grab FILE [X Y W H]: the screen, or a region of it, as PNG.
grab() {
    if [ $# -ge 5 ]; then
        import -display "$DISPLAY" -window root -crop "${4}x${5}+${2}+${3}" +repage "$1"
    else
        import -display "$DISPLAY" -window root "$1"
    fi
}

# not_blank PNG: the picture holds several colours and they vary.
not_blank() {
    local colours sd
    read -r colours sd <<<"$(identify -format '%k %[fx:standard_deviation]' "$1" 2>/dev/null)"
    e2e_log "$(basename "$1"): ${colours:-?} colours, deviation ${sd:-?}"
    [ "${colours:-0}" -ge 3 ] && awk -v s="${sd:-0}" 'BEGIN {exit !(s > 0.02)}'
}
