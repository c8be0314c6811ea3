#!/usr/bin/python3
# Chooses a menu entry of a running program through the accessibility bus
# (AT-SPI), as a user's click would: the entry is found by its label, not by
# where it is drawn, and only once it is on the screen and enabled (a
# program may keep entries of menus that are not open in its tree).
#   choose_menu_item.py PROGRAM-NAME LABEL SECONDS [KEYS...]
# With KEYS (xdotool key names), they are pressed to open the menu, and
# pressed again (after Escape) when the menu that opened lacks the entry:
# a selection the keys make may not have reached the program before the
# menu opened.
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

PROGRAM, LABEL, SECONDS, KEYS = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4:]
# How long one opened menu is looked at before the keys are pressed again.
ATTEMPT_SECONDS = 5


def usable(node):
    states = node.get_state_set()
    return all(states.contains(s) for s in (Atspi.StateType.SHOWING, Atspi.StateType.ENABLED))


def find(node, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if node.get_role() == Atspi.Role.MENU_ITEM and node.get_name() == LABEL and usable(node):
            return node
        for i in range(min(node.get_child_count(), 200)):
            found = find(node.get_child_at_index(i), depth + 1)
            if found:
                return found
    except gi.repository.GLib.Error:
        return None
    return None


def look(until):
    while time.monotonic() < until:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == PROGRAM:
                item = find(app)
                if item is not None:
                    item.get_action_iface().do_action(0)
                    return True
        time.sleep(0.2)
    return False


deadline = time.monotonic() + SECONDS
first = True
while time.monotonic() < deadline:
    if KEYS:
        keys = KEYS if first else ["Escape"] + KEYS
        subprocess.run(["xdotool", "key"] + keys, check=True, timeout=30)
    first = False
    until = min(deadline, time.monotonic() + ATTEMPT_SECONDS) if KEYS else deadline
    if look(until):
        sys.exit(0)
print("no usable menu entry %r in %s" % (LABEL, PROGRAM), file=sys.stderr)
sys.exit(1)
