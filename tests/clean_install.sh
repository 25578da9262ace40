#!/usr/bin/env bash
# The package on a clean Debian 12: a minbase bookworm root from the mirror this
# machine's apt uses, the .deb installed there with apt-get, Quillex started
# offscreen with a file, then removed (purged) with what it pulled in, and
# nothing of it may be left. Needs root (debootstrap, chroot) and the network
# to the mirror. Usage: clean_install.sh PATH-OF-quillex_*.deb [--no-install-recommends]
# Exit status 77: the clean root could not be made here (no root, no mirror,
# no network to it, no mounts allowed); nothing about the package was learnt.
set -euo pipefail
CANNOT=77
DEB="$(realpath "${1:?path of quillex_*.deb}")"
shift
APT_OPTS=("$@")
[ "$(id -u)" -eq 0 ] || { echo "clean_install.sh needs root"; exit $CANNOT; }
command -v debootstrap >/dev/null || { echo "debootstrap is not installed (scripts/install-deps.sh)"; exit $CANNOT; }

# The first Debian mirror apt is configured with (deb822 or one-line form).
mirror() {
    local f uri
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        uri="$(awk '/^URIs:/ {print $2; exit}' "$f")"
        [[ "$uri" == */debian ]] && { echo "$uri"; return 0; }
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        uri="$(awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i !~ /^\[/) {print $i; exit}}' "$f" | grep '/debian$' | head -n 1)"
        [ -n "$uri" ] && { echo "$uri"; return 0; }
    done
    return 1
}
MIRROR="$(mirror)" || { echo "no Debian mirror in apt's sources"; exit $CANNOT; }

ROOT="$(mktemp -d "${TMPDIR:-/tmp}/quillex-clean.XXXXXX")"
cleanup() {
    local m
    for m in proc dev/pts dev; do mountpoint -q "$ROOT/$m" && umount -l "$ROOT/$m"; done
    rm -rf --one-file-system "$ROOT"
}
trap cleanup EXIT
START=$SECONDS
FAILS=0
pass() { printf 'PASS %4ds %s\n' $((SECONDS - START)) "$*"; }
fail() { printf 'FAIL %4ds %s\n' $((SECONDS - START)) "$*"; FAILS=$((FAILS + 1)); }
in_root() { chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

echo "==> debootstrap --variant=minbase bookworm from the mirror apt uses"
debootstrap --variant=minbase bookworm "$ROOT" "$MIRROR" >"$ROOT.debootstrap.log" 2>&1 \
    || { tail -n 20 "$ROOT.debootstrap.log"; rm -f "$ROOT.debootstrap.log"; exit $CANNOT; }
rm -f "$ROOT.debootstrap.log"
pass "a minbase bookworm root"
mount -t proc proc "$ROOT/proc" || { echo "cannot mount /proc in the root"; exit $CANNOT; }
mount --bind /dev "$ROOT/dev" || { echo "cannot bind /dev into the root"; exit $CANNOT; }

# What the root holds before: every path, so that after the removal anything
# new that names Quillex is seen.
in_root find / -xdev -path /proc -prune -o -print | sort >"$ROOT/before.list"

cp "$DEB" "$ROOT/tmp/"
if in_root apt-get install -y -q "${APT_OPTS[@]}" "/tmp/$(basename "$DEB")" >"$ROOT/tmp/install.log" 2>&1; then
    pass "apt-get install ./$(basename "$DEB") $(grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$ROOT/tmp/install.log")"
else
    fail "apt-get install ./$(basename "$DEB")"; tail -n 20 "$ROOT/tmp/install.log"
fi

printf 'ｱｲｳ\r\n二行目\r\n' | iconv -f UTF-8 -t CP932 >"$ROOT/tmp/sample.txt"
# Started offscreen with a file, it must still be running after a few seconds
# (no crash, no missing library or plugin), and end at SIGTERM.
in_root sh -c 'QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=/tmp/cfg XDG_RUNTIME_DIR=/tmp/run \
    quillex /tmp/sample.txt >/tmp/run.log 2>&1 & echo $! >/tmp/quillex.pid; wait' &
RUNNER=$!
sleep 4
PID="$(cat "$ROOT/tmp/quillex.pid" 2>/dev/null || true)"
if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
    pass "quillex runs offscreen with a file"
    kill -TERM "$PID"
else
    fail "quillex runs offscreen with a file"; cat "$ROOT/tmp/run.log"
fi
wait "$RUNNER" 2>/dev/null || true

if in_root apt-get purge -y -q --autoremove quillex >"$ROOT/tmp/remove.log" 2>&1; then
    pass "apt-get purge --autoremove quillex"
else
    fail "apt-get purge --autoremove quillex"; tail -n 20 "$ROOT/tmp/remove.log"
fi
rm -rf "$ROOT/tmp/"* 2>/dev/null || true
in_root find / -xdev -path /proc -prune -o -print | sort >"$ROOT/after.list"
LEFT="$(comm -13 "$ROOT/before.list" "$ROOT/after.list" | grep -i quillex || true)"
if [ -z "$LEFT" ] && ! in_root dpkg-query -W quillex >/dev/null 2>&1; then
    pass "nothing of Quillex is left"
else
    fail "nothing of Quillex is left"; printf '%s\n' "$LEFT" | head -n 20
fi

[ "$FAILS" -eq 0 ] && { echo "==> clean install passed in $((SECONDS - START)) s"; exit 0; }
echo "==> $FAILS check(s) failed"
exit 1
