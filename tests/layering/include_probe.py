#!/usr/bin/env python3
"""Checks the layers' include rules against the build's own compile commands.

  include_probe.py probe <compile_commands.json> <source of the layer> <include line> refused|allowed
      Compiles a file holding only <include line> with the flags the build uses for <source>: a header the
      layer may not use must not be found; one it may use must compile.
  include_probe.py spelling <source root> <folder>...
      Every quoted include under the folders is spelled from an include root: none climbs out with "../"
      or names an absolute path, which would step around the roots.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile


def compile_command(commands_file, source):
    with open(commands_file) as f:
        for entry in json.load(f):
            if os.path.realpath(entry["file"]) == os.path.realpath(source):
                return entry["directory"], shlex.split(entry["command"])
    sys.exit(f"no compile command for {source} in {commands_file}")


def probe(commands_file, source, include_line, expected):
    directory, arguments = compile_command(commands_file, source)
    # The same compiler and flags, with the source swapped for the probe and nothing written.
    kept = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
        elif argument in ("-o", "-c", "-MT", "-MF"):
            skip = True
        elif argument not in ("-MD", "-MMD"):
            kept.append(argument)
    with tempfile.TemporaryDirectory() as folder:
        # Outside the tree, so a quoted include finds nothing beside the probe.
        path = os.path.join(folder, "probe" + os.path.splitext(source)[1])
        with open(path, "w") as f:
            f.write(include_line + "\n")
        run = subprocess.run(kept + ["-fsyntax-only", path], cwd=directory, capture_output=True, text=True)
    output = run.stdout + run.stderr
    header = re.search(r'[<"]([^>"]+)[>"]', include_line).group(1)
    if expected == "allowed":
        if run.returncode != 0:
            sys.exit(f"{source}'s layer cannot include {header}:\n{output}")
        print(f"{source}'s layer may include {header}")
    else:
        missing = re.search(re.escape(header) + r"(: No such file or directory|' file not found)", output)
        if run.returncode == 0 or not missing:
            sys.exit(f"{source}'s layer includes {header}, which it may not use:\n{output}")
        print(f"{source}'s layer is refused {header}")


def spelling(root, folders):
    pattern = re.compile(r'^\s*#\s*include\s*"(\.|/)')
    found = []
    for folder in folders:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith((".h", ".c", ".cc", ".cpp", ".in")):
                    continue
                path = os.path.join(base, name)
                with open(path, errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        if pattern.match(line):
                            found.append(f"{os.path.relpath(path, root)}:{number}: {line.strip()}")
    if found:
        sys.exit("includes that step around the include roots:\n" + "\n".join(found))
    print("every quoted include is spelled from an include root")


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "probe" and sys.argv[5] in ("refused", "allowed"):
        probe(*sys.argv[2:])
    elif len(sys.argv) >= 4 and sys.argv[1] == "spelling":
        spelling(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
