#!/usr/bin/python3
# Walks the accessibility tree of one application on the AT-SPI bus, as a screen reader meets it,
# and prints what the test checks:
#   WINDOW <name>                          every top-level window
#   UNNAMED <window> | <path>              a control that is shown but has no accessible name
#   CELLS <window> | <table> | <names...>  the first cells a table exposes
# Usage: a11y_walk.py APPLICATION-NAME
import sys
import time

import pyatspi

CONTROLS = {'push button', 'toggle button', 'text', 'password text', 'check box', 'radio button',
            'combo box', 'slider', 'spin button', 'table', 'list', 'tree table', 'page tab'}


def walk(acc, window, path, depth):
    role = acc.getRoleName()
    name = acc.name or ''
    here = f'{path}/{role}'
    if depth == 1:
        window = name
        print(f'WINDOW {name}')
    showing = acc.getState().contains(pyatspi.STATE_SHOWING)
    if role in CONTROLS and not name and showing:
        print(f'UNNAMED {window} | {here}')
    if role in ('table', 'tree table') and showing:
        cells = []
        for i in range(min(acc.childCount, 40)):
            child = acc.getChildAtIndex(i)
            if child is not None and child.getRoleName() == 'table cell':
                cells.append(child.name or '')
        print(f'CELLS {window} | {name} | ' + ' | '.join(cells))
        return
    if depth > 40:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, window, here, depth + 1)


def main():
    want = sys.argv[1].lower()
    deadline = time.time() + 20
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        apps = [a for a in desktop if a is not None and want in (a.name or '').lower()]
        if apps or time.time() > deadline:
            break
        time.sleep(0.3)
    if not apps:
        print(f'no application named like {want!r} on the accessibility bus', file=sys.stderr)
        return 1
    for app in apps:
        walk(app, '', '', 0)
    return 0


sys.exit(main())
