#!/usr/bin/python3
"""Starts a program and walks its windows on the accessibility bus (AT-SPI) as a screen reader
does. Fails when a control has no accessible name, when a table or list shows no cells, or when
one of the expected windows is missing.
    a11y_walk.py PROGRAM WINDOW-TITLE...
"""
import os
import signal
import subprocess
import sys
import time

import pyatspi

NAMED_ROLES = {'push button', 'toggle button', 'text', 'check box', 'radio button', 'combo box', 'slider',
               'spin button', 'page tab', 'menu item', 'table', 'tree table', 'tree', 'list'}
TABLE_ROLES = {'table', 'tree table', 'tree', 'list'}

program, titles = sys.argv[1], sys.argv[2:]
os.environ['QT_LINUX_ACCESSIBILITY_ALWAYS_ON'] = '1'
os.environ['QT_ACCESSIBILITY'] = '1'
bus = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(0.8)
child = subprocess.Popen([program])


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and os.path.basename(program).lower() in (app.name or '').lower():
            return app
        if app is not None and 'salatrix' in (app.name or '').lower():
            return app
    return None


problems = []
seen = {}


def walk(acc, path):
    role = acc.getRoleName()
    name = acc.name or ''
    here = f'{path}/{role}:{name!r}'
    states = acc.getState()
    showing = states.contains(pyatspi.STATE_SHOWING)
    if role in NAMED_ROLES and showing and not name.strip():
        problems.append(f'no accessible name: {here}')
    if role in TABLE_ROLES and showing:
        cells = [acc.getChildAtIndex(i) for i in range(min(acc.childCount, 40))]
        if not any(c is not None and c.getRoleName() in ('table cell', 'list item', 'table column header')
                   for c in cells):
            problems.append(f'no cells exposed: {here}')
    seen[role] = seen.get(role, 0) + 1
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            walk(c, here)


try:
    deadline = time.time() + 60
    windows = {}
    while time.time() < deadline:
        app = application()
        if app is not None:
            windows = {(w.name or ''): w for w in app if w is not None}
            if all(t in windows for t in titles):
                break
        time.sleep(0.5)
    missing = [t for t in titles if t not in windows]
    if missing:
        problems.append(f'windows not on the accessibility bus: {missing} (found {sorted(windows)})')
    for title in titles:
        if title in windows:
            walk(windows[title], '')
    print(f'walked {len(windows)} windows: ' + ', '.join(f'{k} {v}' for k, v in sorted(seen.items())))
finally:
    child.send_signal(signal.SIGTERM)
    try:
        child.wait(10)
    except subprocess.TimeoutExpired:
        child.kill()
    bus.terminate()

for p in problems:
    print(p)
print(f'{0 if problems else 1} passed, {1 if problems else 0} failed')
sys.exit(1 if problems else 0)
