#!/usr/bin/env bash
# Installs the Debian packages a role needs and the machine lacks:
#   run   building and running the program (scripts/run.sh)
#   test  all of run, plus building and running every test and benchmark (scripts/test.sh; the default)
#   fuzz  all of test, plus clang with libFuzzer and the sanitizer runtimes (scripts/fuzz.sh)
# Idempotent: when everything is present it only asks dpkg and returns. With --list as the second argument it
# prints the role's packages, one a line, and installs nothing.
set -euo pipefail

role=${1:-test}
action=${2:-install}

run_packages=(
  # build
  pkg-config libgtk-3-dev libcairo2-dev libpango1.0-dev librsvg2-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  libcurl4-openssl-dev nlohmann-json3-dev
  cmake ninja-build g++ librsvg2-bin
  # build: the CJK font, cut for the bundle (and the fallback for other text at run time)
  fonts-noto-cjk fontconfig fonttools
  # run: decoders, sinks, the SVG loader of the window icon
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa gstreamer1.0-pulseaudio
  librsvg2-common
  # the Debian package (cpack -G DEB): its dependencies found by dpkg-shlibdeps, which asks file
  dpkg-dev file
)

test_packages=(
  libgtest-dev libbenchmark-dev
  # displays, a sound server, input, screenshots, TLS, leak check, desktop files, the package's lintian check
  xvfb weston pulseaudio xdotool x11-utils imagemagick openssl ca-certificates python3 valgrind
  desktop-file-utils appstream binutils lintian
  libx11-dev libxtst-dev libxdamage-dev libxfixes-dev libxi-dev
  # test: the accessibility bus and a client that reads it
  dbus at-spi2-core libatspi2.0-dev
  # test: sound heard at a private server's monitor, on PulseAudio and on PipeWire as Debian's desktops run it
  pulseaudio-utils pipewire pipewire-pulse wireplumber
  # test: the screen reader a blind user runs, speaking through espeak-ng into libao's null driver, under a
  # small window manager; each Orca in a process namespace of its own (util-linux's unshare, below)
  orca python3-pyatspi speech-dispatcher speech-dispatcher-espeak-ng espeak-ng libao4 openbox procps
  # test: the preference store's flushes seen as system calls, and its permission cases as nobody
  strace util-linux
  # test: a network of a test's own, where the update endpoint's host is loopback (unshare, nsenter, ip)
  iproute2
  # the format and clang-tidy checks of scripts/test.sh
  clang-format clang-tidy
)

case "$role" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  fuzz) packages=("${run_packages[@]}" "${test_packages[@]}" clang libclang-rt-dev) ;;
  *)
    echo "usage: $0 [run|test|fuzz] [--list]" >&2
    exit 2
    ;;
esac

case "$action" in
  install) ;;
  --list)
    printf '%s\n' "${packages[@]}"
    exit 0
    ;;
  *)
    echo "usage: $0 [run|test|fuzz] [--list]" >&2
    exit 2
    ;;
esac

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
