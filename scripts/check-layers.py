#!/usr/bin/env python3
"""Include scan of src/: folder-to-folder include counts, then every include that
runs against the layer order, then the includes between feature areas.

    check-layers.py [SRC] [--quiet]     exit status 1 when an include runs against the order
    check-layers.py --self-test         checks the rules on a table of includes

The order, lowest first; a folder may include its own and lower layers only:
    base      utils/json (JSON readers, the failures that cross layers), utils/colors (the palette)
    platform  OS interfaces and their Linux back ends
    config    settings and the build's version
    models    records, their enums and the domain rules on them
    utils     small helpers of the layers above (error texts, coroutine helpers, small
              text helpers) and two that keep state for the run: the error log and the
              device identity
    services  HTTP, the cache, sync
    providers the stores
    widgets   general controls, the theme, the navigator
    areas     src/screens/<area>: one feature's screens, sheets, list models, delegates
    app       start-up, the window, the auth guard

A general widget holds no feature's data, so widgets skip three rungs: they
include no store (providers), no service or cache (services) and no record
(models); what a widget shows comes in as plain values.
"""
import collections, os, re, sys

ORDER = ['base', 'platform', 'config', 'models', 'utils', 'services', 'providers', 'widgets', 'areas', 'app']
BASE = ('utils/json', 'utils/colors')
# Lower layers a layer may not include all the same.
SKIPPED = {'widgets': ('models', 'services', 'providers')}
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


def verdict(p, t):
    """Why the file `p` may not include `t` (both relative to src); None when it may."""
    a, b = folder(p), folder(t)
    if a == b:
        return None
    la, lb = layer(a), layer(b)
    if la not in ORDER or lb not in ORDER:
        return f'{a} or {b} has no place in the order'
    if ORDER.index(lb) > ORDER.index(la):
        return f'{la} -> {lb}'
    if lb in SKIPPED.get(la, ()):
        return f'{la} -> {lb}: a general widget holds no feature\'s data'
    return None


SELF_TEST = [
    ('widgets/stat_box.cpp', 'widgets/theme/theme.h', None),
    ('widgets/stat_box.cpp', 'utils/colors/palette.h', None),
    ('widgets/stat_box.cpp', 'utils/app_error.h', None),
    ('widgets/stat_box.cpp', 'config/ui_config.h', None),
    ('widgets/stat_box.cpp', 'platform/app_timer.h', None),
    ('widgets/stat_box.cpp', 'providers/task_provider.h', 'widgets -> providers'),
    ('widgets/theme/theme.cpp', 'services/local_database.h', 'widgets -> services'),
    ('widgets/stat_box.h', 'models/task.h', 'widgets -> models'),
    ('widgets/stat_box.h', 'screens/money/money_styles.h', 'widgets -> areas'),
    ('screens/money/money_page.cpp', 'providers/app_stores.h', None),
    ('screens/money/money_page.cpp', 'models/transaction.h', None),
    ('screens/money/money_page.cpp', 'screens/people/person_picker.h', None),
    ('providers/task_provider.cpp', 'services/task_service.h', None),
    ('services/task_service.cpp', 'providers/task_provider.h', 'services -> providers'),
    ('models/task.cpp', 'utils/app_error.h', 'models -> utils'),
    ('utils/app_error.cpp', 'models/task.h', None),
    ('utils/colors/palette.h', 'utils/json/json_value.h', None),
    ('utils/json/json_value.h', 'utils/app_error.h', 'base -> utils'),
    ('app/main.cpp', 'services/local_database.h', None),
]


def self_test():
    failures = 0
    for p, t, expected in SELF_TEST:
        got = verdict(p, t)
        if (got is None) != (expected is None) or (expected and not got.startswith(expected)):
            failures += 1
            print(f'self-test: {p} -> {t}: expected {expected or "allowed"}, got {got or "allowed"}')
    print(f'self-test: {len(SELF_TEST) - failures} of {len(SELF_TEST)} includes as expected')
    return 1 if failures else 0


def main(argv):
    if '--self-test' in argv:
        return self_test()
    args = [a for a in argv if not a.startswith('--')]
    quiet = '--quiet' in argv
    root = args[0] if args else 'src'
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
                why = verdict(p, t)
                if why:
                    against.append((p, n, t, why))
                elif layer(a) == layer(b) == 'areas':
                    cross[(a, b)].append(f'{p} -> {t}')

    if not quiet:
        print('Folder-to-folder includes:')
        for (a, b), n in sorted(edges.items()):
            print(f'  {a:16} -> {b:16} {n:5}   e.g. {examples[(a, b)]}')
        print()
    skipped = '; '.join(f'{la} skip {", ".join(lbs)}' for la, lbs in SKIPPED.items())
    print(f'Against the order ({" <- ".join(ORDER)}; {skipped}): {len(against)}')
    for p, n, t, why in against:
        print(f'  {p}:{n}: "{t}"   ({why})')
    print(f'\nBetween areas (same layer, allowed; the shell gathers the tabs): {sum(map(len, cross.values()))}')
    for (a, b), items in sorted(cross.items()):
        print(f'  {a} -> {b}: {len(items)}')
        for i in items:
            print(f'      {i}')
    return 1 if against else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
