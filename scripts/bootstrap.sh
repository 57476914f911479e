#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tokbell need and the machine lacks.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  # build
  pkg-config libgtk-3-dev libcairo2-dev libpango1.0-dev librsvg2-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  libcurl4-openssl-dev nlohmann-json3-dev
  cmake ninja-build g++ libgtest-dev libbenchmark-dev
  # run: decoders, sinks, fonts
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa gstreamer1.0-pulseaudio
  fonts-noto-cjk
  # test: displays, input, screenshots, TLS, leak check, desktop files
  xvfb weston xdotool x11-utils imagemagick openssl ca-certificates python3 valgrind
  desktop-file-utils appstream librsvg2-bin dpkg-dev file binutils
  libx11-dev libxtst-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
