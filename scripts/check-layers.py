#!/usr/bin/env python3
"""Include scan of src/: folder-to-folder include counts, then every include that
runs against the layer order, then the includes between feature areas.

    check-layers.py [SRC] [--quiet]     exit status 1 when an include runs against the order

The order, lowest first; a folder may include its own and lower layers only:
    base      utils/json (JSON readers, the failures that cross layers), utils/colors (the palette)
    platform  OS interfaces and their Linux back ends
    config    settings and the build's version
    models    records, their enums and the domain rules on them
    utils     helpers without state (text, formatting, the error log, coroutine helpers)
    services  HTTP, the cache, sync
    providers the stores
    widgets   general controls, the theme, the navigator
    areas     src/screens/<area>: one feature's screens, sheets, list models, delegates
    app       start-up, the window, the auth guard
"""
import collections, os, re, sys

args = [a for a in sys.argv[1:] if not a.startswith('--')]
quiet = '--quiet' in sys.argv
root = args[0] if args else 'src'
ORDER = ['base', 'platform', 'config', 'models', 'utils', 'services', 'providers', 'widgets', 'areas', 'app']
BASE = ('utils/json', 'utils/colors')
inc = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

def folder(path):
    parts = path.split('/')
    if len(parts) > 2 and '/'.join(parts[:2]) in BASE:
        return '/'.join(parts[:2])
    if parts[0] == 'screens' and len(parts) > 2:
        return 'screens/' + parts[1]
    return parts[0]

def layer(f):
    if f in BASE: return 'base'
    if f.startswith('screens'): return 'areas'
    return f

edges = collections.Counter(); examples = {}; against = []; cross = collections.defaultdict(list)
for d, _, files in os.walk(root):
    for name in sorted(files):
        if not name.endswith(('.h', '.cpp')): continue
        p = os.path.relpath(os.path.join(d, name), root)
        for n, line in enumerate(open(os.path.join(d, name), encoding='utf-8', errors='replace'), 1):
            m = inc.match(line)
            if not m: continue
            t = m.group(1)
            if not os.path.exists(os.path.join(root, t)): continue
            a, b = folder(p), folder(t)
            if a == b: continue
            edges[(a, b)] += 1; examples.setdefault((a, b), f'{p} -> {t}')
            la, lb = layer(a), layer(b)
            if la not in ORDER or lb not in ORDER:
                against.append((p, n, t, f'{a} or {b} has no place in the order'))
            elif ORDER.index(lb) > ORDER.index(la):
                against.append((p, n, t, f'{la} -> {lb}'))
            elif la == lb == 'areas':
                cross[(a, b)].append(f'{p} -> {t}')

if not quiet:
    print('Folder-to-folder includes:')
    for (a, b), n in sorted(edges.items()):
        print(f'  {a:16} -> {b:16} {n:5}   e.g. {examples[(a, b)]}')
    print()
print(f'Against the order ({" <- ".join(ORDER)}): {len(against)}')
for p, n, t, why in against:
    print(f'  {p}:{n}: "{t}"   ({why})')
print(f'\nBetween areas (same layer, allowed; the shell gathers the tabs): {sum(map(len, cross.values()))}')
for (a, b), items in sorted(cross.items()):
    print(f'  {a} -> {b}: {len(items)}')
    for i in items:
        print(f'      {i}')
sys.exit(1 if against else 0)
