"""Asks the running program, through the accessibility bus as a screen reader or the desktop
would, whether its menu item NAME is enabled, again and again, and prints how it answered.

  answering.py load NAME SECONDS
      While a load holds the item disabled. Once it is enabled again, prints
      "LONGEST_MS HELD_ANSWERS PROGRESS": the longest answer in milliseconds, how many answers
      came while the item was held, and 1 when the load's progress bar was seen showing, else 0.
      Exits 1 when the item never was disabled, 2 when the load did not end within SECONDS.
  answering.py idle NAME SECONDS
      For SECONDS of a window with nothing to do; prints the longest answer in milliseconds,
      to a tenth.
"""
import sys
import time

import pyatspi

PROGRESS_BAR = "Загрузка журнала"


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


def menu_item(name, deadline):
    item = None
    while item is None and time.monotonic() < deadline:
        item = find(program(), "menu item", name)
        time.sleep(0.05)
    return item


def timed_enabled(item):
    start = time.monotonic()
    enabled = item.getState().contains(pyatspi.STATE_SENSITIVE)
    return enabled, time.monotonic() - start


def showing(node):
    return node is not None and node.getState().contains(pyatspi.STATE_SHOWING)


def during_load(name, seconds):
    deadline = time.monotonic() + seconds
    item = menu_item(name, deadline)
    if item is None:
        return 2
    # The bar is there, hidden, before the load; asked for only while the load holds the item.
    bar = find(program(), "progress bar", PROGRESS_BAR)
    longest, held_answers, progress = 0.0, 0, False
    while time.monotonic() < deadline:
        enabled, took = timed_enabled(item)
        longest = max(longest, took)
        if not enabled:
            held_answers += 1
            progress = progress or showing(bar)
        elif held_answers:
            print(round(longest * 1000), held_answers, int(progress))
            return 0
        time.sleep(0.05)
    return 2 if held_answers else 1


def idle(name, seconds):
    deadline = time.monotonic() + seconds
    item = menu_item(name, deadline)
    if item is None:
        return 2
    longest = 0.0
    while time.monotonic() < deadline:
        longest = max(longest, timed_enabled(item)[1])
        time.sleep(0.05)
    print(round(longest * 1000, 1))
    return 0


def main():
    mode, name, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    return {"load": during_load, "idle": idle}[mode](name, seconds)


sys.exit(main())
