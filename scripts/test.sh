#!/usr/bin/env bash
# Sets up, builds and runs every test twice: the release build, then a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer (asserts alive, any finding fails its test). Both must pass.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/check_format.sh

run_leg() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure --timeout 600 -j "$(nproc)"
}

run_leg build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_leg build-asan -DCMAKE_BUILD_TYPE=Debug -DTOKBELL_SANITIZE=ON
