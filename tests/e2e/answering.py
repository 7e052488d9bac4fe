"""Asks the running program, through the accessibility bus, whether its menu item NAME is
enabled, again and again while a load holds it disabled, and prints the longest answer in
milliseconds once it is enabled again. Exits 1 when the item never was disabled, 2 when the
load did not end within SECONDS."""
import sys
import time

import pyatspi


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "timejournal":
            return app
    return None


def find(node, role, name, depth=0):
    if node is None or depth > 12:
        return None
    if node.getRoleName() == role and node.name == name:
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), role, name, depth + 1)
        if found is not None:
            return found
    return None


def main():
    name, seconds = sys.argv[1], float(sys.argv[2])
    deadline = time.monotonic() + seconds
    item = None
    while item is None and time.monotonic() < deadline:
        item = find(program(), "menu item", name)
        time.sleep(0.05)
    if item is None:
        return 2
    longest, held = 0.0, False
    while time.monotonic() < deadline:
        start = time.monotonic()
        enabled = item.getState().contains(pyatspi.STATE_SENSITIVE)
        longest = max(longest, time.monotonic() - start)
        held = held or not enabled
        if held and enabled:
            print(round(longest * 1000))
            return 0
        time.sleep(0.05)
    return 2 if held else 1


sys.exit(main())
