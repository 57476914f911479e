#!/usr/bin/env bash
# Installs what a fresh Debian or Ubuntu machine lacks, builds, and starts tokbell from the bundle
# (build/bundle/tokbell, with lib/ and data/ beside it). Arguments are handed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build --target tokbell
exec build/bundle/tokbell "$@"
