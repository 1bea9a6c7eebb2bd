#!/usr/bin/env python3
"""Writes the linker script that lays out the Linux executable's code by use: the functions that
callgrind saw run, those of the starts first, then those of the redraws of the deck, then the
rest, in an output section of their own ahead of .text. The kernel maps code pages in blocks around each page touched, so that code
spread among code that never runs makes most of the executable resident; packed together, what
runs takes the fewest pages. Functions are found by address in the linker map of the executable
that was profiled: a function in a section of its own (-ffunction-sections) is placed by that
section's name; a function in the shared .text of an object compiled without function sections
moves that whole .text, when it is small.

    scripts/hot-code.py EXECUTABLE MAP --start CALLGRIND... --deck CALLGRIND... \
        --run CALLGRIND... > hot-code.ld

Called by scripts/hot-code.sh, which makes the profiles."""
import argparse
import bisect
import collections
import os
import re
import subprocess
import sys

# The largest shared .text of one object that moves whole for a function in it.
SHARED_TEXT_LIMIT = 32 * 1024


def executed_functions(files, exe_name):
    """The functions of the executable that ran in the profiles, each with the number of
    profiles it ran in."""
    seen = collections.Counter()
    for path in files:
        names = set()
        in_exe = False
        with open(path, errors="replace") as f:
            for line in f:
                if line.startswith("ob="):
                    in_exe = os.path.basename(line[3:].strip()).startswith(exe_name)
                elif line.startswith("fn=") and in_exe:
                    names.add(line[3:].strip())
        seen.update(names)
    return seen


def symbols(exe):
    """Function symbol -> address, from the executable's symbol table."""
    out = subprocess.run(["nm", "--defined-only", exe], capture_output=True, text=True,
                         check=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwW":
            table.setdefault(parts[2], int(parts[0], 16))
    return table


def input_sections(map_path):
    """The code input sections of the link map: (address, size, section name, object)."""
    sections = []
    pending = None
    in_memory_map = False
    with open(map_path, errors="replace") as f:
        for line in f:
            if line.startswith("Linker script and memory map"):
                in_memory_map = True
                continue
            if not in_memory_map:
                continue
            m = re.match(r"^ (\.text\S*)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m:
                sections.append((int(m[2], 16), int(m[3], 16), m[1], m[4].strip()))
                pending = None
                continue
            m = re.match(r"^ (\.text\S*)$", line)
            if m:
                pending = m[1]
                continue
            m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m and pending:
                sections.append((int(m[1], 16), int(m[2], 16), pending, m[3].strip()))
            pending = None
    return sorted(s for s in sections if s[1] > 0)


def object_pattern(origin):
    """The linker script file pattern of an input object: archive:member or the object."""
    m = re.match(r"(.*\.a)\((.*)\)$", origin)
    if m:
        return f"*{os.path.basename(m[1])}:{m[2]}"
    return f"*{os.path.basename(origin)}"


def patterns(functions, table, sections):
    """The input section patterns of `functions`, in their order, each once."""
    starts = [s[0] for s in sections]
    chosen, seen = [], set()
    for name in functions:
        address = table.get(name.split("'")[0])
        if address is None:
            continue
        i = bisect.bisect_right(starts, address) - 1
        if i < 0:
            continue
        begin, size, section, origin = sections[i]
        if not begin <= address < begin + size:
            continue
        if section in (".text", ".text.unlikely", ".text.startup", ".text.hot"):
            # The shared .text of an object without function sections.
            if size > SHARED_TEXT_LIMIT:
                continue
            pattern = f"{object_pattern(origin)}({section})"
        else:
            pattern = f"*({section})"
        if pattern not in seen:
            seen.add(pattern)
            chosen.append(pattern)
    return chosen


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("exe")
    parser.add_argument("map")
    parser.add_argument("--start", nargs="+", default=[])
    parser.add_argument("--deck", nargs="+", default=[])
    parser.add_argument("--run", nargs="+", default=[])
    args = parser.parse_args()

    exe_name = os.path.basename(args.exe)
    table = symbols(args.exe)
    sections = input_sections(args.map)
    # Each part: what ran in its profiles and in no part before it, what ran in the most
    # profiles first, by name among equals, so that a run gives the same file.
    parts, placed = [], set()
    for files in (args.start, args.deck, args.run):
        ran = executed_functions(files, exe_name)
        names = sorted(ran, key=lambda n: (-ran[n], n))
        chosen = [p for p in patterns(names, table, sections) if p not in placed]
        placed.update(chosen)
        parts.append(chosen)

    out = sys.stdout
    out.write("/* Made by scripts/hot-code.sh: the code that the profiled runs of the plugin ran,\n"
              "   the starts' first, then the redraws', ahead of the rest of .text. Names missing\n"
              "   from a build are skipped; run the script again when much of the code has\n"
              "   changed. */\n")
    out.write("SECTIONS\n{\n  .text.run :\n  {\n")
    for title, chosen in zip(("the starts", "the deck's redraws", "the rest of the runs"), parts):
        out.write(f"    /* {title} */\n")
        for p in chosen:
            out.write(f"    {p}\n")
    out.write("  }\n}\nINSERT BEFORE .text;\n")
    print(", ".join(f"{len(c)} sections of {t}" for t, c in
                    zip(("the starts", "the redraws", "the rest"), parts)), file=sys.stderr)


if __name__ == "__main__":
    main()
