#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source of our own that a build compiles, and
# fails on a finding. The build's compile_commands.json gives each file its flags; its generated files are
# left out. Compiler warnings are the build's to fail on, so clang-tidy is told to ignore them.
#   scripts/check_tidy.sh BUILD_DIR [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/check_tidy.sh BUILD_DIR [jobs]" >&2
  exit 2
fi
build=$(realpath "$1")
jobs=${2:-$(nproc)}
root=$(pwd -P)

# Our headers are reached through the include roots the build links into its tree.
header_filter="^(${root}/(app|bench|engine|fuzz|plugins|shell|tests|toolkit|tools)/|${build}/include_roots/)"
python3 - "$build/compile_commands.json" "$root" "$build" <<'PY' |
import json, os, sys
commands, root, build = sys.argv[1:]
seen = set()
for entry in json.load(open(commands)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root + os.sep) and not path.startswith(build + os.sep) and path not in seen:
        seen.add(path)
        print(path)
PY
  xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-w --header-filter="$header_filter" \
    2> >(grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2)
