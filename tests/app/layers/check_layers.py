#!/usr/bin/env python3
"""Checks the includes between the application's modules against its rule file.

    check_layers.py RULES ROOT

RULES lists the modules of ROOT bottom to top (see src/app/LAYERS). Every `#include "app/..."` under
ROOT must point to the file's own module, to a module its rule names (always one below it), or along an
exception the rule file gives with its reason. Prints one line per fault, `file:line: ...`, and exits 1
when there is any; 0 when the includes keep the layers.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"app/([^"]+)"')
MODULE_LINE = re.compile(r'^([A-Za-z0-9_]+)\s*:\s*(.*)$')
EXCEPTION_LINE = re.compile(r'^exception\s+([A-Za-z0-9_]+)\s*(->|<->)\s*([A-Za-z0-9_]+)\s*:\s*(\S.*)$')
FLOOR_LINE = re.compile(r'^floor\s+(\S+)\s*$')


class Rules:
    def __init__(self):
        self.order = {}        # module -> its rank, bottom first
        self.floor = {}        # module -> the floor it stands on
        self.allowed = {}      # module -> the modules it may include
        self.exceptions = {}   # (from, to) -> (line, reason, both ways)


def module_of(path):
    """The module a path under the root belongs to: its first folder, or a loose file's stem."""
    parts = path.split('/')
    if len(parts) == 1:
        return os.path.splitext(parts[0])[0]
    return parts[0]


def read_rules(path, faults):
    rules = Rules()
    floor = None
    name = os.path.basename(path)
    with open(path, encoding='utf-8') as f:
        lines = f.read().splitlines()
    pending = []
    for number, raw in enumerate(lines, 1):
        line = raw.split('#', 1)[0].strip()
        if not line:
            continue
        where = f'{name}:{number}'
        m = FLOOR_LINE.match(line)
        if m:
            floor = m.group(1)
            continue
        m = EXCEPTION_LINE.match(line)
        if m:
            source, arrow, target, reason = m.groups()
            key = (source, target)
            if key in rules.exceptions:
                faults.append(f'{where}: a second exception {source} -> {target}')
            rules.exceptions[key] = (where, reason, arrow == '<->')
            if arrow == '<->':
                rules.exceptions[(target, source)] = (where, reason, True)
            continue
        m = MODULE_LINE.match(line)
        if m:
            module, includes = m.group(1), m.group(2).split()
            if floor is None:
                faults.append(f'{where}: module {module} stands on no floor '
                              f'(a "floor NAME" line comes first)')
            if module in rules.order:
                faults.append(f'{where}: module {module} is named twice')
                continue
            rules.order[module] = len(rules.order)
            rules.floor[module] = floor
            rules.allowed[module] = set(includes)
            for target in includes:
                if target == module:
                    faults.append(f'{where}: module {module} names itself')
                elif target not in rules.order:
                    pending.append((where, module, target))
            continue
        faults.append(f'{where}: not a floor, module or exception line: {raw.strip()}')
    for where, module, target in pending:
        if target not in rules.order:
            faults.append(f'{where}: {module} may include {target}, which is no module')
        else:
            faults.append(f'{where}: {module} may include {target}, which stands above it')
    for (source, target), (where, _, _) in rules.exceptions.items():
        for module in (source, target):
            if module not in rules.order:
                faults.append(f'{where}: exception names {module}, which is no module')
    return rules


def scan(root, rules, faults):
    """Checks every include under root; returns the arrows found: (from, to) -> first file:line."""
    arrows = {}
    present = set()
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, file)
            rel = os.path.relpath(path, root).replace(os.sep, '/')
            source = module_of(rel)
            present.add(source)
            if source not in rules.order:
                faults.append(f'{rel}:1: module {source} is not in the rule file')
                continue
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = module_of(m.group(1))
                    where = f'{rel}:{number}'
                    if target == source:
                        continue
                    arrows.setdefault((source, target), where)
                    if target not in rules.order:
                        faults.append(f'{where}: includes "app/{m.group(1)}", which no module holds')
                    elif target in rules.allowed[source] or (source, target) in rules.exceptions:
                        continue
                    elif rules.order[target] > rules.order[source]:
                        faults.append(f'{where}: {source} includes {target} ("app/{m.group(1)}"), '
                                      f'which stands above it')
                    else:
                        faults.append(f'{where}: {source} includes {target} ("app/{m.group(1)}"), '
                                      f'which its rule does not name')
    for module in rules.order:
        if module not in present:
            faults.append(f'rule file names module {module}, which has no file under the root')
    return arrows


def check(rules_path, root):
    faults = []
    rules = read_rules(rules_path, faults)
    arrows = scan(root, rules, faults)
    for (source, target), where in sorted(arrows.items()):
        if source < target and (target, source) in arrows:
            exception = rules.exceptions.get((source, target))
            if exception and exception[2]:
                continue
            faults.append(f'{where}: {source} and {target} include each other '
                          f'(also {arrows[(target, source)]})')
    for (source, target), (where, _, _) in sorted(rules.exceptions.items()):
        if (source, target) in arrows:
            continue
        both = rules.exceptions[(source, target)][2]
        if both and (target, source) in arrows:
            continue
        faults.append(f'{where}: exception {source} -> {target} is no longer used')
    return faults


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(argv[1], argv[2])
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} include fault(s) against {argv[1]}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
