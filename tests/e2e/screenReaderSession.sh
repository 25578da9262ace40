#!/usr/bin/env bash
# The half of e2e_screenReader.sh that runs as the test's user, in its own
# D-Bus session: speech-dispatcher with a stand-in module that appends what
# it is asked to say to a file, Orca, and the strip with Qt's AT-SPI bridge.
# Usage: screenReaderSession.sh PATH-OF-QUILLEX
set -u
QUILLEX="$1"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=lib.sh
source "$HERE/lib.sh"
TRAY_PID=""

SAID="$E2E_TMP/said.txt"
: >"$SAID"
# The stand-in: speech-dispatcher's generic module runs a command per
# utterance; libao's null driver is the sound device nothing needs.
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules" "$E2E_TMP/speechd"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<CONF
AddModule "said" "sd_generic" "said.conf"
DefaultModule said
LanguageDefaultModule "en" "said"
AudioOutputMethod "libao"
LogDir "$E2E_TMP/speechd"
CONF
cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/said.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' \\'\$DATA\\' >> $SAID"
GenericCmdDependency "printf"
AddVoice "en" "male1" "said"
DefaultVoice "said"
GenericLanguage "en" "en" "utf-8"
CONF
printf 'default_driver=null\n' >"$HOME/.libao"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
spawn ORCA_PID orca --replace --debug-file="$E2E_TMP/orca-debug.txt"
said() { grep -qF -- "$1" "$SAID"; }
wait_until 30 said "Screen reader on" || { fail "Orca starts and speaks"; e2e_finish; }

# heard WHAT TEXT: after the keys before it, Orca says TEXT.
heard() {
    if wait_until 5 said "$2"; then pass "$1"; else fail "$1"; e2e_log "Orca said: $(tr '\n' '|' <"$SAID")"; fi
}

# step WHAT TEXT KEY...: the keys, then Orca says TEXT.
step() {
    local what="$1" text="$2"; shift 2
    : >"$SAID"
    keys "$@"
    heard "$what" "$text"
}

F="$FILES/lines.txt"
printf 'abcde\r\nfghij\r\nklmno\r\nfg\r\n' >"$F"
if quillex_start "$F" && focus_strip; then
    heard "the strip's window is named after its document" "lines.txt - Quillex"
    heard "the text box is named after its line" "行 1"
    heard "... and its line is read" "abcde"
    keys End
    # The caret stays at column 5: the box's caret offset does not change.
    step "Down at the same column reads the new line" fghij Down
    heard "... and its number" "行 2"
    step "... and again" klmno Down
    step "Up at the same column reads the line above" fghij Up
    step "Down to a shorter line reads it" fg Down Down

    : >"$SAID"
    xdotool type --delay 250 xy
    settle 1
    heard "typing speaks the first letter" "x"
    heard "... and the second" "y"
    keys ctrl+z alt+F4
    check "the strip closes without a question" quillex_wait_exit 5
    stop_pid "$QUILLEX_PID"
else
    fail "the strip shows with the focus"
    stop_pid "$QUILLEX_PID"
fi
e2e_finish
