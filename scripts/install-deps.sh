#!/usr/bin/env bash
# Installs the Debian packages Quillex needs:
#   scripts/install-deps.sh run    what building and running it need
#   scripts/install-deps.sh test   that and what the tests need (the default)
#   scripts/install-deps.sh SET --list   names the packages of SET, installs nothing
# Idempotent: packages already present are left alone.
set -euo pipefail

SET="${1:-test}"

# Building and running.
RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
  libgl-dev libxcb1-dev
  fonts-ipafont-gothic fonts-freefont-ttf
)

# The tests, benchmarks and fuzzing, on top of the above.
TEST_PACKAGES=(
  libbenchmark-dev libxcb-damage0-dev
  clang libclang-rt-14-dev
  xvfb xauth openbox trayer xdotool x11-utils x11-xserver-utils imagemagick
  desktop-file-utils dpkg-dev file
  dbus-daemon
  qt6-wayland weston xwayland lintian debootstrap
  linux-perf valgrind
  appstream devscripts libsm-dev
  # A real input method and a real screen reader, run by e2e_inputMethod.sh
  # and e2e_screenReader.sh; Qt's platform headers, through which
  # tst_accessibility turns accessibility on without a screen reader; fonts
  # the font fallback test picks among.
  fcitx5 fcitx5-mozc fcitx5-frontend-qt6 dbus-x11 xclip
  orca at-spi2-core python3-pyatspi speech-dispatcher python3-speechd
  qt6-base-private-dev
  fonts-noto-cjk fonts-dejavu-core
)

case "$SET" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  test) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

if [ "${2:-}" = "--list" ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "==> All packages to $SET Quillex are already installed."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "==> Installing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
