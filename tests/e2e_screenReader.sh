#!/usr/bin/env bash
# End-to-end with a real screen reader: Orca over AT-SPI, speaking through
# speech-dispatcher into a stand-in output module that writes each utterance
# to a file, in an X session of our own. Orca, the strip and the speech
# server run as the test's user in a D-Bus session of their own
# (tests/e2e/screenReaderSession.sh drives and listens). SKIPPED only where
# the packages cannot be installed.
# Usage: e2e_screenReader.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"
# shellcheck source=e2e/sessionUser.sh
source "$HERE/e2e/sessionUser.sh"

reader_installed() {
    command -v orca >/dev/null && [ -x /usr/libexec/at-spi-bus-launcher ] && command -v speech-dispatcher >/dev/null &&
        [ -x /usr/lib/speech-dispatcher-modules/sd_generic ] && command -v dbus-run-session >/dev/null &&
        compgen -G "/usr/lib/*/speech-dispatcher/spd_libao.so" >/dev/null && [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import pyatspi, speechd' 2>/dev/null
}
user_session_or_skip reader_installed "orca, at-spi2-core, python3-pyatspi and speech-dispatcher"
as_user_session "$HERE/e2e/screenReaderSession.sh" "$QUILLEX"
