#!/usr/bin/env bash
# Fails when a tracked C or C++ file is not as clang-format (with the repository's .clang-format) writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 clang-format --dry-run -Werror
