#!/usr/bin/python3
# Chooses a menu entry of a running program through the accessibility bus
# (AT-SPI), as a user's click would: the entry is found by its label, not by
# where it is drawn.
#   choose_menu_item.py PROGRAM-NAME LABEL SECONDS
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

PROGRAM, LABEL, SECONDS = sys.argv[1], sys.argv[2], float(sys.argv[3])


def find(node, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if node.get_role() == Atspi.Role.MENU_ITEM and node.get_name() == LABEL:
            return node
        for i in range(min(node.get_child_count(), 200)):
            found = find(node.get_child_at_index(i), depth + 1)
            if found:
                return found
    except gi.repository.GLib.Error:
        return None
    return None


deadline = time.monotonic() + SECONDS
while time.monotonic() < deadline:
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == PROGRAM:
            item = find(app)
            if item is not None:
                item.get_action_iface().do_action(0)
                sys.exit(0)
    time.sleep(0.2)
print("no menu entry %r in %s" % (LABEL, PROGRAM), file=sys.stderr)
sys.exit(1)
