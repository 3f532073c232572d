#!/usr/bin/python3
# Reads one application's windows from the desktop's accessibility bus (AT-SPI), as a screen
# reader meets them, and prints every element that is on show, one a line:
#   WINDOW-NAME <TAB> ROLE <TAB> NAME <TAB> PATH
# The test that starts this decides what to look for.
# Usage: a11y_dump.py APPLICATION-NAME [WINDOW-NAME...] (only those windows, when named)
import sys
import time

import pyatspi


def clean(text):
    return (text or '').replace('\t', ' ').replace('\n', ' ')


def dump(acc, window, path, depth, out, only):
    role = acc.getRoleName()
    name = clean(acc.name)
    if depth == 1:
        window = name
        if only and name not in only:
            return
    here = f'{path}/{role}'
    showing = acc.getState().contains(pyatspi.STATE_SHOWING)
    if depth >= 1:
        # What is not on show holds nothing on show (a tab behind another, a closed pop-up).
        if not showing:
            return
        out.append(f'{window}\t{role}\t{name}\t{here}')
    if depth > 60:
        return
    # Large tables and trees: their first rows tell whether the cells are exposed.
    count = acc.childCount
    if role in ('table', 'tree table', 'tree', 'list'):
        count = min(count, 60)
    for i in range(count):
        child = acc.getChildAtIndex(i)
        if child is not None:
            dump(child, window, here, depth + 1, out, only)


def main():
    want = sys.argv[1].lower()
    deadline = time.time() + 30
    apps = []
    while not apps and time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        apps = [a for a in desktop if a is not None and want in (a.name or '').lower()]
        if not apps:
            time.sleep(0.3)
    if not apps:
        print(f'no application named like {want!r} on the accessibility bus', file=sys.stderr)
        return 1
    out = []
    for app in apps:
        dump(app, '', '', 0, out, set(sys.argv[2:]))
    print('\n'.join(out))
    return 0


sys.exit(main())
