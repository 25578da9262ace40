#!/usr/bin/env bash
# Quillex as an installed desktop program: the desktop entry is valid, the
# install puts binary, entry and icons where desktops look for them, and the
# Debian package holds them with the run-time dependencies it needs.
# Usage: e2e_desktop.sh PATH-OF-QUILLEX BUILD-FOLDER
set -u
BUILD="$(realpath "${2:?build folder}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
# shellcheck source=e2e/lib.sh
source "$HERE/e2e/lib.sh"

entry_has() { grep -qxF "$2" "$1"; }

# --- the desktop entry ------------------------------------------------------
ENTRY="$ROOT/resources/quillex.desktop"
check "desktop-file-validate accepts quillex.desktop" desktop-file-validate "$ENTRY"
for line in 'Type=Application' 'Exec=quillex %f' 'MimeType=text/plain;' \
            'Categories=Utility;TextEditor;' 'Icon=quillex' 'Terminal=false'; do
    check "the desktop entry has $line" entry_has "$ENTRY" "$line"
done
for key in Name 'Name\[ja\]' Comment 'Comment\[ja\]'; do
    check "the desktop entry has a ${key//\\/} with text" grep -qE "^$key=.+" "$ENTRY"
done

# --- cmake --install into a temporary root ------------------------------------
DEST="$E2E_TMP/root"
ICONS=usr/share/icons/hicolor
if DESTDIR="$DEST" cmake --install "$BUILD" --prefix /usr >"$E2E_TMP/install.log" 2>&1; then
    pass "cmake --install into a temporary root"
else
    fail "cmake --install into a temporary root"; cat "$E2E_TMP/install.log"
fi
check "the binary is usr/bin/quillex, executable" test -x "$DEST/usr/bin/quillex"
check "the desktop entry is usr/share/applications/quillex.desktop" \
    cmp -s "$ENTRY" "$DEST/usr/share/applications/quillex.desktop"
check "the installed desktop entry is valid" desktop-file-validate "$DEST/usr/share/applications/quillex.desktop"
# png_is FILE SIZE: a PNG of SIZE x SIZE pixels.
png_is() { [ "$(identify -format '%m %wx%h' "$1" 2>/dev/null)" = "PNG ${2}x${2}" ]; }
for size in 16 32 48 64 128 256; do
    check "the ${size}x${size} icon is in the hicolor theme" png_is "$DEST/$ICONS/${size}x${size}/apps/quillex.png" "$size"
done
svg_ok() { [ -f "$1" ] && [ "$(file -b --mime-type "$1")" = image/svg+xml ]; }
check "the scalable icon is in the hicolor theme" svg_ok "$DEST/$ICONS/scalable/apps/quillex.svg"
METAINFO=usr/share/metainfo/io.github.quillex.quillex.metainfo.xml
check "the AppStream metadata is /$METAINFO" test -f "$DEST/$METAINFO"
appstream_clean() {
    local out
    out="$(appstreamcli validate --no-net --pedantic "$1" 2>&1)" || { e2e_log "$out"; return 1; }
    # No pedantic note either.
    ! grep -qE '^[EWIP]:' <<<"$out" || { e2e_log "$out"; return 1; }
}
check "appstreamcli validate --no-net finds nothing in it" appstream_clean "$DEST/$METAINFO"
metainfo_has() { grep -qE "$1" "$DEST/$METAINFO"; }
check "the metadata names the desktop entry" metainfo_has '<launchable type="desktop-id">quillex.desktop</launchable>'
check "the metadata has a screenshot" metainfo_has '<screenshot type="default">'
check "the metadata has a content rating" metainfo_has '<content_rating type="oars-1\.1"'
check "the metadata has a release of this version" \
    metainfo_has "<release version=\"$(sed -n '1s/.*(\(.*\)).*/\1/p' "$ROOT/resources/debian/changelog")\""
check "every library of the installed binary resolves" \
    bash -c "ldd '$DEST/usr/bin/quillex' >/dev/null && ! ldd '$DEST/usr/bin/quillex' | grep -q 'not found'"

# --- the Debian package ------------------------------------------------------------
PKG="$E2E_TMP/package"
mkdir -p "$PKG"
if (cd "$PKG" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$PKG") >"$E2E_TMP/cpack.log" 2>&1; then
    pass "cpack -G DEB builds the package"
else
    fail "cpack -G DEB builds the package"; cat "$E2E_TMP/cpack.log"
fi
DEB="$(ls "$PKG"/quillex_*.deb 2>/dev/null | head -n 1)"
if [ -n "$DEB" ]; then
    field() { dpkg-deb -f "$DEB" "$1"; }
    check "the package is named quillex" test "$(field Package)" = quillex
    check "the package is in section editors" test "$(field Section)" = editors
    check "the package has a maintainer" test -n "$(field Maintainer)"
    check "the package has a description" test -n "$(field Description)"
    DEPENDS="$(field Depends)"
    e2e_log "Depends: $DEPENDS"
    for dep in libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 qt6-qpa-plugins fonts-ipafont-gothic libc6 libstdc++6; do
        check "the package depends on $dep" \
            bash -c "tr ',' '\n' <<<'$DEPENDS' | sed 's/^ *//; s/ .*//' | grep -qxF '$dep'"
    done
    # Each package once: the libraries come from shlibdeps alone.
    check "Depends names no package twice" \
        bash -c "[ -z \"\$(tr ',' '\n' <<<'$DEPENDS' | sed 's/^ *//; s/ .*//' | sort | uniq -d)\" ]"
    for rec in qt6-translations-l10n fonts-freefont-ttf qt6-wayland; do
        check "the package recommends $rec" \
            bash -c "dpkg-deb -f '$DEB' Recommends | grep -qw $rec"
    done
    dpkg-deb -c "$DEB" | awk '{print $NF}' | sed 's|^\./||' >"$E2E_TMP/contents"
    for f in usr/bin/quillex usr/share/applications/quillex.desktop \
             $ICONS/16x16/apps/quillex.png $ICONS/32x32/apps/quillex.png \
             $ICONS/48x48/apps/quillex.png $ICONS/64x64/apps/quillex.png \
             $ICONS/128x128/apps/quillex.png $ICONS/256x256/apps/quillex.png \
             $ICONS/scalable/apps/quillex.svg $METAINFO \
             usr/share/doc/quillex/copyright usr/share/doc/quillex/changelog.gz \
             usr/share/man/man1/quillex.1.gz; do
        check "the package holds /$f" grep -qxF "$f" "$E2E_TMP/contents"
    done
    check "the package holds nothing outside /usr" bash -c "! grep -vE '^usr(/|\$)|^\$' '$E2E_TMP/contents'"
    # Unpacked, the package's own binary finds every library it needs.
    dpkg-deb -x "$DEB" "$E2E_TMP/unpacked"
    check "the packaged binary's libraries all resolve" \
        bash -c "! ldd '$E2E_TMP/unpacked/usr/bin/quillex' | grep -q 'not found'"
    check "the copyright file is machine-readable" \
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        "$E2E_TMP/unpacked/usr/share/doc/quillex/copyright"
    man_renders() {
        local out
        out="$(MANWIDTH=80 man -l "$E2E_TMP/unpacked/usr/share/man/man1/quillex.1.gz" 2>&1 >/dev/null)" || return 1
        [ -z "$out" ] || { e2e_log "$out"; return 1; }
        MANWIDTH=80 man -l "$E2E_TMP/unpacked/usr/share/man/man1/quillex.1.gz" 2>/dev/null \
            | grep -q SYNOPSIS
    }
    check "the manual page renders with man -l, without warnings" man_renders
    # Every hardening the build asks for shows in the binary.
    hardened() {
        local out
        out="$(hardening-check "$E2E_TMP/unpacked/usr/bin/quillex" 2>&1)"
        grep -q "^ *$1: yes" <<<"$out" || { e2e_log "$(grep "$1" <<<"$out")"; return 1; }
    }
    for feature in 'Position Independent Executable' 'Stack protected' 'Fortify Source functions' \
                   'Read-only relocations' 'Immediate binding'; do
        check "hardening-check: $feature yes" hardened "$feature"
    done
    check "the packaged binary is stripped" bash -c "file -b '$E2E_TMP/unpacked/usr/bin/quillex' | grep -q ', stripped'"
    DBGSYM="$(ls "$PKG"/quillex-dbgsym_*.ddeb 2>/dev/null | head -n 1)"
    BUILD_ID="$(readelf -n "$E2E_TMP/unpacked/usr/bin/quillex" 2>/dev/null | sed -n 's/.*Build ID: *//p')"
    check "the binary's debug symbols are in quillex-dbgsym" \
        bash -c "[ -n '$DBGSYM' ] && [ -n '$BUILD_ID' ] && dpkg-deb -c '$DBGSYM' | grep -q 'usr/lib/debug/.build-id/${BUILD_ID:0:2}/${BUILD_ID:2}\.debug\$'"
    if command -v lintian >/dev/null; then
        if lintian --fail-on error,warning "$DEB" ${DBGSYM:+"$DBGSYM"} >"$E2E_TMP/lintian.log" 2>&1; then
            pass "lintian reports no error or warning"
        else
            fail "lintian reports no error or warning"; grep -E '^[EW]:' "$E2E_TMP/lintian.log"
        fi
    else
        fail "lintian is installed (scripts/install-deps.sh)"
    fi
    # apt resolves the package and its dependencies as it would install it.
    if command -v apt-get >/dev/null; then
        check "apt-get install ./quillex_*.deb resolves (simulated)" \
            bash -c "cd '$PKG' && apt-get install -s -q './$(basename "$DEB")' >'$E2E_TMP/apt.log' 2>&1 && grep -q '^Inst quillex' '$E2E_TMP/apt.log'"
    fi
else
    fail "a quillex_*.deb to check"
fi

e2e_finish
