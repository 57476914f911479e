#!/usr/bin/env bash
# Sets up, builds and runs every test twice: the release build, then a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer (asserts alive, any finding fails its test). Both must pass, and clang-tidy must
# find nothing in our sources (on the release build's compile commands).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/check_format.sh

# What a test runs as nobody must work wherever the checkout lives. Run as root, those tests (label as_nobody)
# run once more with the checkout closed to other users, as a clone in root's home (mode 0700) is; its mode
# is put back afterwards.
run_from_a_closed_checkout() {
  local dir=$1 checkout mode
  [ "$(id -u)" -eq 0 ] || return 0
  checkout=$(pwd)
  mode=$(stat -c %a "$checkout")
  trap "chmod $mode $(printf %q "$checkout")" EXIT
  chmod 0700 "$checkout"
  ctest --test-dir "$dir" --output-on-failure --timeout 600 -j "$(nproc)" --no-tests=error -L as_nobody
  chmod "$mode" "$checkout"
  trap - EXIT
}

run_leg() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=ON "$@"
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure --timeout 600 -j "$(nproc)" --no-tests=error
  run_from_a_closed_checkout "$dir"
}

run_leg build -DCMAKE_BUILD_TYPE=RelWithDebInfo
scripts/check_tidy.sh build
run_leg build-asan -DCMAKE_BUILD_TYPE=Debug -DTOKBELL_SANITIZE=ON
