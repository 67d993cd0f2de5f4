#!/usr/bin/env python3
"""Shrinks a fixture that disagrees with Chromium to a small one that still disagrees.

Usage: reduce.py ORACLE_BINARY FIXTURE.html
Each round writes every variant with one element or one declaration removed, checks them all in one
oracle run, and keeps the first that still fails. Prints the smallest failing fragment.
"""
import os, re, subprocess, sys, tempfile

def parse(html):
    # A tiny tree of (tag, attrs text, children) for the fixture subset.
    pos = 0
    def children():
        nonlocal pos
        out = []
        while True:
            m = re.compile(r'\s*(<!--.*?-->)?\s*').match(html, pos); pos = m.end()
            if pos >= len(html) or html.startswith('</', pos):
                if html.startswith('</', pos): pos = html.index('>', pos) + 1
                return out
            m = re.compile(r'<(\w+)([^>]*)>').match(html, pos); pos = m.end()
            out.append([m.group(1), m.group(2), children()])
    return children()

def render(nodes):
    return ''.join(f'<{t}{a}>{render(c)}</{t}>' for t, a, c in nodes)

def variants(nodes):
    for i in range(len(nodes)):
        yield nodes[:i] + nodes[i+1:]
        t, a, c = nodes[i]
        # lift the children into the parent
        if c: yield nodes[:i] + c + nodes[i+1:]
        m = re.search(r'style="([^"]*)"', a)
        if m:
            decls = [d for d in m.group(1).split(';') if d.strip()]
            for k in range(len(decls)):
                rest = ';'.join(decls[:k] + decls[k+1:])
                yield nodes[:i] + [[t, a.replace(m.group(0), f'style="{rest}"'), c]] + nodes[i+1:]
        for v in variants(c):
            yield nodes[:i] + [[t, a, v]] + nodes[i+1:]

def failing(oracle, fragments):
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for k, f in enumerate(fragments):
            p = os.path.join(d, f'v{k:05}.html'); open(p, 'w').write(f); paths.append(p)
        out = subprocess.run([oracle, d], capture_output=True, text=True).stdout
        bad = set(re.findall(r'^FAIL (\S+)', out, re.M))
        return [k for k, p in enumerate(paths) if p in bad]

oracle, path = sys.argv[1], sys.argv[2]
nodes = parse(open(path).read())
while True:
    cands = [render(v) for v in variants(nodes)]
    bad = failing(oracle, cands)
    if not bad: break
    nodes = parse(cands[bad[0]])
print(render(nodes))
