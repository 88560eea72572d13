#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints what a screen reader gets from one application over AT-SPI: one line
# per shown object, indented by depth, "role: name".
#   atspi_tree.py NAME          the tree of the application named NAME
#   atspi_tree.py --focus NAME  waits for a focus change in that application
#                               (prints "listening" first) and prints the tree
#                               of the focused object's parent, as a reader
#                               reads a popup menu, which is in no window list
import sys
import time

import pyatspi
from gi.repository import GLib


def application(name):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def dump(node, depth, out):
    if node is None:
        return
    if depth == 0 or node.getState().contains(pyatspi.STATE_SHOWING):
        out.append("%s%s: %s" % ("  " * depth, node.getRoleName(), node.name))
    for child in node:
        dump(child, depth + 1, out)


def tree(name):
    app = application(name)
    if app is None:
        print("no application %s" % name, file=sys.stderr)
        return 1
    out = []
    dump(app, 0, out)
    print("\n".join(out))
    return 0


def focus(name):
    found = []

    def changed(event):
        source = event.source
        if found or not event.detail1 or source.getApplication().name != name:
            return
        out = []
        dump(source.parent, 0, out)
        found.append("\n".join(out))
        pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(changed, "object:state-changed:focused")
    GLib.timeout_add_seconds(30, pyatspi.Registry.stop)
    GLib.idle_add(lambda: print("listening", flush=True) and False)
    pyatspi.Registry.start()
    if not found:
        print("no focus change in %s" % name, file=sys.stderr)
        return 1
    print(found[0])
    return 0


if sys.argv[1] == "--focus":
    sys.exit(focus(sys.argv[2]))
sys.exit(tree(sys.argv[1]))
