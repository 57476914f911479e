#!/usr/bin/env bash
# Builds one fuzz harness with clang (libFuzzer, ASan, UBSan) in build-fuzz/ and runs it.
#   scripts/fuzz.sh NAME [seconds] [libFuzzer options...]
# NAME is a folder of fuzz/ (for example update_answer). New inputs go to build-fuzz/corpus/NAME, seeded
# from fuzz/corpus/NAME; a crash is written to build-fuzz/ as crash-*: add it to fuzz/corpus/NAME with its fix.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz.sh NAME [seconds] [libFuzzer options...]" >&2
  exit 2
fi
name=$1
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
if [ ! -d "fuzz/corpus/$name" ]; then
  echo "no harness called $name (fuzz/corpus/$name is missing)" >&2
  exit 2
fi
scripts/bootstrap.sh fuzz
# Everything instrumented for coverage and the sanitizers; only the harness links libFuzzer's main.
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
# clang's -Wconversion also counts every change of signedness, which GCC's, and so the tree, does not.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DTOKBELL_WARNINGS_AS_ERRORS=OFF \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build build-fuzz --target "fuzz_$name"
mkdir -p "build-fuzz/corpus/$name"
cd build-fuzz
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "./fuzz/$name/fuzz_$name" -max_total_time="$seconds" "$@" "corpus/$name" "../fuzz/corpus/$name"
