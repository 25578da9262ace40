#!/usr/bin/env bash
# Installs the Debian packages Quillex needs to build, run and test.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
  libgl-dev libxcb1-dev
  libbenchmark-dev
  fonts-ipafont-gothic fonts-freefont-ttf
  clang libclang-rt-14-dev
  xvfb xauth openbox trayer xdotool x11-utils imagemagick
  desktop-file-utils dpkg-dev file x11-xserver-utils
  dbus-daemon
  qt6-wayland weston xwayland lintian debootstrap
  linux-perf valgrind
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "==> All build and test packages are already installed."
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
