"""Reading Quiltor through AT-SPI as a screen reader does: finding objects, waiting for them,
pressing keys, and hearing events."""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

WAIT = 60  # seconds any one thing may take under load before the test gives up


def fail(message):
    sys.exit("screen reader: " + message)


def walk(accessible, depth=0):
    """The object and all below it; an object that goes away meanwhile has nothing below."""
    if accessible is None or depth > 40:
        return
    yield accessible
    try:
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:
        return
    for child in children:
        yield from walk(child, depth + 1)


def find(root, role, name=None):
    for accessible in walk(root):
        try:
            if accessible.getRoleName() == role and (name is None or accessible.name == name):
                return accessible
        except Exception:  # an object that went away meanwhile
            continue
    return None


def until(what, description, seconds=WAIT):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = what()
        if found:
            return found
        time.sleep(0.1)
    fail(description + " did not come")


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name.lower() == "quiltor":
                return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "50", *names], check=True)


def activate(title):
    """Gives the window of this title the keyboard."""
    xid = subprocess.run(["xdotool", "search", "--sync", "--name", title], capture_output=True,
                         text=True, check=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", xid], check=True)


QUIET = 1.0  # seconds without a further event after the one wanted, before the hearing ends


class Events:
    """Events of the given kinds, collected while an action runs: until one matches, and then
    until none has come for a quiet period, so that a duplicate told later is heard too."""

    def __init__(self, *kinds):
        self.kinds = kinds
        self.seen = []

    def during(self, action, wanted, description):
        loop = GLib.MainLoop()
        quiet = []  # the pending end of the quiet period, once the wanted event has come

        def end_quiet_period():
            quiet.clear()
            loop.quit()
            return False

        def heard(event):
            self.seen.append(event)
            matched = bool(quiet)
            if quiet:
                GLib.source_remove(quiet.pop())
            if matched or wanted(event):
                quiet.append(GLib.timeout_add(int(QUIET * 1000), end_quiet_period))

        for kind in self.kinds:
            pyatspi.Registry.registerEventListener(heard, kind)
        GLib.idle_add(lambda: action() and False)
        deadline = GLib.timeout_add_seconds(WAIT, loop.quit)
        loop.run()
        GLib.source_remove(deadline)
        if quiet:
            GLib.source_remove(quiet.pop())
        for kind in self.kinds:
            pyatspi.Registry.deregisterEventListener(heard, kind)
        if not any(wanted(event) for event in self.seen):
            fail(description + ": heard " + repr([(e.type, e.detail1, e.any_data)
                                                  for e in self.seen]))
