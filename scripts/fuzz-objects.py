#!/usr/bin/env python3
"""Compiles the sources of some CMake targets again with clang for a libFuzzer build, and prints the
objects, one a line.

The targets' sources, include folders, definitions and per-file options (the SpiderMonkey headers of the
Tailwind host, the TSX grammar's C options) come from the CMake build's compile_commands.json, and the
generated sources it names (the Tailwind builds, the lucide icons, the embedded shaders) from that build's
folder, so this build always matches the CMake one. The compiler, optimisation, debug and sanitizer
options are replaced by clang's and those given here. An object newer than compile_commands.json and
than every file its last compile read (its source and headers, from clang's dependency list) is kept.

Usage: fuzz-objects.py CMAKE_BUILD_DIR OUT_DIR JOBS TARGET... -- CLANG_OPTION...
"""

import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

# Options of the CMake command kept as they are; the value of those in TAKES_VALUE is the next word.
KEPT_PREFIXES = ("-I", "-D", "-U", "-std=", "-include", "-isystem", "-ffp-contract=", "-fno-fast-math", "-fPIC",
                 "-pthread")
TAKES_VALUE = {"-isystem", "-include", "-I", "-D", "-U"}
DROPPED_WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}


def target_of(output):
    """The CMake target an object belongs to: the NAME of its CMakeFiles/NAME.dir folder."""
    parts = output.split("/")
    for part in parts:
        if part.endswith(".dir"):
            return part[: -len(".dir")]
    return None


def clang_command(entry, obj, extra):
    words = shlex.split(entry["command"])
    source = entry["file"]
    is_c = source.endswith(".c")
    command = ["clang" if is_c else "clang++"]
    i = 1
    while i < len(words):
        word = words[i]
        if word in DROPPED_WITH_VALUE:
            i += 2
            continue
        if word == "-DNDEBUG":
            i += 1
            continue
        if word in TAKES_VALUE and i + 1 < len(words):
            command += [word, words[i + 1]]
            i += 2
            continue
        if word.startswith(KEPT_PREFIXES):
            command.append(word)
        i += 1
    options = [o for o in extra if not (is_c and o.startswith("-std=c++"))]
    return command + options + ["-w", "-MD", "-MF", obj + ".d", "-c", source, "-o", obj]


def up_to_date(obj, since, directory):
    """Whether OBJ is newer than SINCE and than every file its dependency list names (relative to
    DIRECTORY, where it was compiled)."""
    if not os.path.exists(obj) or not os.path.exists(obj + ".d"):
        return False
    made = os.path.getmtime(obj)
    if made <= since:
        return False
    with open(obj + ".d") as f:
        text = f.read().replace("\\\n", " ")
    files = shlex.split(text.split(":", 1)[1]) if ":" in text else []
    paths = [os.path.join(directory, p) for p in files]
    return all(os.path.exists(p) and os.path.getmtime(p) < made for p in paths)


def main(argv):
    if "--" not in argv or len(argv) < 5:
        sys.exit(__doc__)
    split = argv.index("--")
    build, out, jobs, targets = argv[1], os.path.abspath(argv[2]), int(argv[3]), set(argv[4:split])
    extra = argv[split + 1 :]
    database = os.path.join(build, "compile_commands.json")
    if not os.path.exists(database):
        sys.exit(f"{database} is missing: configure that CMake build first")
    with open(database) as f:
        entries = json.load(f)

    work = []
    for entry in entries:
        words = shlex.split(entry["command"])
        if "-o" not in words:
            continue
        output = words[words.index("-o") + 1]
        target = target_of(output)
        if target not in targets:
            continue
        if not os.path.exists(entry["file"]):
            sys.exit(f"{entry['file']} is missing: build the {target} target in {build} first "
                     "(it generates that source)")
        obj = os.path.join(out, "objects", target, output.split(f"{target}.dir/", 1)[1])
        work.append((entry, obj))
    found = {target_of(shlex.split(e["command"])[shlex.split(e["command"]).index("-o") + 1]) for e, _ in work}
    missing = targets - found
    if missing:
        sys.exit(f"no sources of {', '.join(sorted(missing))} in {database}")

    database_time = os.path.getmtime(database)

    def build_one(item):
        entry, obj = item
        if up_to_date(obj, database_time, entry["directory"]):
            return obj, None
        os.makedirs(os.path.dirname(obj), exist_ok=True)
        command = clang_command(entry, obj + ".part", extra)
        run = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
        if run.returncode != 0:
            return obj, f"{shlex.join(command)}\n{run.stderr}"
        os.replace(obj + ".part.d", obj + ".d")
        os.replace(obj + ".part", obj)
        return obj, None

    failures = []
    objects = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for obj, failure in pool.map(build_one, work):
            objects.append(obj)
            if failure:
                failures.append(failure)
    if failures:
        sys.stderr.write("\n".join(failures))
        sys.exit(f"{len(failures)} of {len(work)} sources did not compile")
    print("\n".join(objects))


if __name__ == "__main__":
    main(sys.argv)
