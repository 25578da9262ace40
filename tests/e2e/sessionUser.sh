# The user the input method and screen reader scripts run their programs as:
# mozc refuses to run as root, and CI runs as root. Source it after lib.sh.

E2E_USER=quillex-e2e
E2E_SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"

# user_session_or_skip CHECK WHAT: CHECK tells whether the programs the script
# needs are here; as root the test packages are installed first. Where they
# still are not, SKIPPED and the end; else the user and an X session.
user_session_or_skip() {
    if ! "$1" && [ "$(id -u)" -eq 0 ]; then
        bash "$E2E_SCRIPTS/install-deps.sh" test >>"$E2E_TMP/log.txt" 2>&1 || true
    fi
    if ! "$1"; then
        echo "SKIPPED: $2 cannot be installed here"
        exit 0
    fi
    e2e_user_ready || { fail "the test's user $E2E_USER can be made"; e2e_finish; }
    e2e_x_session
}

# e2e_user_ready: the user exists (made once, by root; any user runs as
# itself). E2E_AS is the command prefix that runs a command as that user.
e2e_user_ready() {
    if [ "$(id -u)" -ne 0 ]; then
        E2E_AS=()
        return 0
    fi
    id -u "$E2E_USER" >/dev/null 2>&1 ||
        useradd --create-home --shell /bin/bash "$E2E_USER" >/dev/null 2>&1 ||
        id -u "$E2E_USER" >/dev/null 2>&1 ||     # made meanwhile by another script
        return 1
    E2E_AS=(runuser -u "$E2E_USER" --)
}

# as_user_session SCRIPT ARG...: runs SCRIPT as the user, on our display, with
# a home and run-time folder of its own under E2E_TMP and its own session bus.
as_user_session() {
    local home="$E2E_TMP/user"
    mkdir -p "$home/run" "$home/tmp"
    chmod 700 "$home/run"
    chmod 711 "$E2E_TMP"
    if [ ${#E2E_AS[@]} -gt 0 ]; then
        chown -R "$E2E_USER:" "$home"
        xhost "+si:localuser:$E2E_USER" >/dev/null
    fi
    "${E2E_AS[@]}" env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$home" TMPDIR="$home/tmp" \
        XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" XDG_STATE_HOME="$home/.local/state" \
        LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb E2E_BUDGET="${E2E_USER_BUDGET:-200}" \
        dbus-run-session -- bash "$@"
}
