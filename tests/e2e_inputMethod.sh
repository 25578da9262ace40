#!/usr/bin/env bash
# End-to-end with a real input method: fcitx5 with mozc, through Qt's fcitx5
# plugin, in an X session of our own (Xvfb, openbox, trayer). mozc will not
# run as root, so the strip and the input method run as a user of the test's
# own, in a D-Bus session of their own (tests/e2e/inputMethodSession.sh
# types and checks). SKIPPED only where the packages cannot be installed.
# Usage: e2e_inputMethod.sh PATH-OF-QUILLEX [BUILD-FOLDER]
set -u
QUILLEX="$(realpath "${1:?path of the built quillex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"
# shellcheck source=e2e/sessionUser.sh
source "$HERE/e2e/sessionUser.sh"

im_installed() {
    command -v fcitx5 >/dev/null && command -v fcitx5-remote >/dev/null && [ -x /usr/lib/mozc/mozc_server ] &&
        command -v dbus-run-session >/dev/null && command -v dbus-send >/dev/null && command -v xclip >/dev/null &&
        compgen -G "/usr/lib/*/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so" >/dev/null
}
user_session_or_skip im_installed "fcitx5, fcitx5-mozc, fcitx5-frontend-qt6, dbus and xclip"
as_user_session "$HERE/e2e/inputMethodSession.sh" "$QUILLEX"
status=$?
# What the strip showed while composing and once converted, kept beside the build.
BUILD="${2:-}"
[ -n "$BUILD" ] && mkdir -p "$BUILD/e2e-shots" && cp "$E2E_TMP/user/shots/"*.png "$BUILD/e2e-shots/" 2>/dev/null
exit $status
