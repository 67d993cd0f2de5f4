#!/usr/bin/env python3
"""The layer checker against small trees: a clean one passes, each planted fault is named by file and line."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_layers  # noqa: E402

DATA = os.path.join(HERE, '..', 'data', 'layers')

# (fixture, the faults it must print, exactly)
CASES = [
    ('clean', []),
    ('upward', ['base/a.cpp:3: base includes view ("app/view/v.h"), which stands above it',
                'base/a.cpp:3: base and view include each other (also view/v.cpp:2)']),
    ('mutual', ['base/a.cpp:2: base and view include each other (also view/v.cpp:2)']),
    ('pair_allowed', []),
    ('unlisted', ['extra/e.h:1: module extra is not in the rule file']),
]


def main():
    failed = 0
    for fixture, expected in CASES:
        folder = os.path.join(DATA, fixture)
        faults = check_layers.check(os.path.join(folder, 'LAYERS'), os.path.join(folder, 'tree'))
        if faults != expected:
            failed += 1
            print(f'{fixture}: expected {expected}\n{" " * len(fixture)}  printed  {faults}')
    bad_rules = [
        ('floor a\nx: y\nfloor b\ny:\n', 'LAYERS:2: x may include y, which stands above it'),
        ('x:\n', 'LAYERS:1: module x stands on no floor (a "floor NAME" line comes first)'),
        ('floor a\nx:\nx:\n', 'LAYERS:3: module x is named twice'),
        ('floor a\nx:\nexception x -> z: why\n', 'LAYERS:3: exception names z, which is no module'),
    ]
    import tempfile
    for text, fault in bad_rules:
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, 'LAYERS')
            with open(path, 'w') as f:
                f.write(text)
            faults = []
            check_layers.read_rules(path, faults)
            if fault not in faults:
                failed += 1
                print(f'rule file {text!r}: expected {fault!r}, printed {faults}')
    # The program's exit status follows the faults.
    for fixture, status in (('clean', 0), ('upward', 1)):
        folder = os.path.join(DATA, fixture)
        arguments = ['check_layers.py', os.path.join(folder, 'LAYERS'), os.path.join(folder, 'tree')]
        got = check_layers.main(arguments)
        if got != status:
            failed += 1
            print(f'{fixture}: exit status {got}, expected {status}')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
