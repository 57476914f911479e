#!/usr/bin/env python3
"""Checks the layers' include rules against the build's own compile commands.

  include_probe.py probe <compile_commands.json> <source of the layer> <include line> refused|allowed
      Compiles a file holding only <include line> with the flags the build uses for <source>: a header the
      layer may not use must not be found; one it may use must compile.
  include_probe.py spelling <source root> <folder>...
      Every quoted include under the folders is spelled from an include root: none climbs out with "../"
      or names an absolute path, which would step around the roots.
  include_probe.py order <source root> <README> <folder>...
      The toolkit's folders, lowest first: a file of one includes only its own folder and those listed
      before it, no file of a folder listed before "binding" names WidgetsBinding, every folder of the
      toolkit has a place in the list, and the README's layer picture lists the same order.
  include_probe.py order-selftest
      Runs the order check on small trees that break each rule, and on one that keeps them.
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


INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]toolkit/([^/>"]+)/')
BINDING_NAME = re.compile(r"\bWidgetsBinding\b")
# The README's line that opens the toolkit's order; the order follows it, highest first, joined by arrows.
README_ORDER_HEAD = "toolkit/, each folder seeing only those to its right:"


def order_findings(root, readme, order):
    """What breaks the toolkit's folder order, one line each."""
    toolkit = os.path.join(root, "toolkit")
    rank = {folder: index for index, folder in enumerate(order)}
    found = []
    for folder in sorted(os.listdir(toolkit)):
        if os.path.isdir(os.path.join(toolkit, folder)) and folder not in rank:
            found.append(f"toolkit/{folder} has no place in the toolkit's folder order")
    below_binding = set(order[: rank.get("binding", 0)])
    for folder in order:
        for base, _, files in os.walk(os.path.join(toolkit, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(base, name)
                shown = os.path.relpath(path, root)
                with open(path, errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        included = INCLUDE.match(line)
                        if included and rank.get(included.group(1), len(order)) > rank[folder]:
                            found.append(f"{shown}:{number}: toolkit/{folder} includes toolkit/"
                                         f"{included.group(1)}, which is not below it")
                        if folder in below_binding and BINDING_NAME.search(line):
                            found.append(f"{shown}:{number}: names WidgetsBinding below the binding")
    with open(readme) as f:
        lines = f.read().splitlines()
    listed = None
    for index, line in enumerate(lines):
        if line.strip() == README_ORDER_HEAD:
            picture = []
            for following in lines[index + 1:]:
                if not following.strip() or following.startswith("```"):
                    break
                picture.append(following)
            listed = [name.strip() for name in " ".join(picture).split("─►") if name.strip()]
    if listed is None:
        found.append(f"{os.path.basename(readme)} has no line \"{README_ORDER_HEAD}\"")
    elif listed != list(reversed(order)):
        found.append(f"{os.path.basename(readme)} lists the toolkit's folders as {' ─► '.join(listed)}")
    return found


def order(root, readme, folders):
    found = order_findings(root, readme, folders)
    if found:
        sys.exit("the toolkit's folders break their order:\n" + "\n".join(found))
    print("each toolkit folder includes only those below it: " + " < ".join(folders))


def order_selftest():
    folders = ["widgets", "painting", "binding", "material"]
    readme_text = README_ORDER_HEAD + "\n  material ─► binding\n  ─► painting ─► widgets\n"
    kept = {
        "toolkit/widgets/element.h": '#include "toolkit/widgets/key.h"\n',
        "toolkit/painting/text.cpp": '#include "toolkit/widgets/element.h"\n',
        "toolkit/binding/widgets_binding.h": '#include "toolkit/painting/text.h"\nclass WidgetsBinding;\n',
        "toolkit/material/bar.cpp": '#include "toolkit/binding/widgets_binding.h"\nWidgetsBinding::instance();\n',
    }
    cases = [
        ("a tree that keeps the order", {}, readme_text, None),
        ("an include of a higher folder",
         {"toolkit/painting/text.cpp": '#include <cmath>\n#include "toolkit/material/bar.h"\n'}, readme_text,
         "toolkit/painting/text.cpp:2: toolkit/painting includes toolkit/material, which is not below it"),
        ("the binding named below it", {"toolkit/painting/text.cpp": "  WidgetsBinding::instance();\n"},
         readme_text, "toolkit/painting/text.cpp:1: names WidgetsBinding below the binding"),
        ("a folder without a place", {"toolkit/gestures/tap.cpp": ""}, readme_text,
         "toolkit/gestures has no place in the toolkit's folder order"),
        ("a README that lists another order", {}, readme_text.replace("painting ─► widgets", "widgets ─► painting"),
         "README.md lists the toolkit's folders as material ─► binding ─► widgets ─► painting"),
    ]
    failures = []
    for name, changed, readme_used, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for relative, text in {**kept, **changed}.items():
                os.makedirs(os.path.dirname(os.path.join(root, relative)), exist_ok=True)
                with open(os.path.join(root, relative), "w") as f:
                    f.write(text)
            readme = os.path.join(root, "README.md")
            with open(readme, "w") as f:
                f.write(readme_used)
            found = order_findings(root, readme, folders)
        wanted = [expected] if expected else []
        if found != wanted:
            failures.append(f"{name}: expected {wanted}, found {found}")
    if failures:
        sys.exit("the order check misjudges:\n" + "\n".join(failures))
    print(f"the order check judges all {len(cases)} trees right")


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "probe" and sys.argv[5] in ("refused", "allowed"):
        probe(*sys.argv[2:])
    elif len(sys.argv) >= 4 and sys.argv[1] == "spelling":
        spelling(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) >= 5 and sys.argv[1] == "order":
        order(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif len(sys.argv) == 2 and sys.argv[1] == "order-selftest":
        order_selftest()
    else:
        sys.exit(__doc__)
