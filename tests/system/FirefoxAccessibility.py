#!/usr/bin/python3
# What a screen reader is given of a page in Firefox: the accessible objects Firefox offers over
# AT-SPI, read through pyatspi as screen readers read them. Runs in a session with a display and
# the accessibility bus (AccessibleName.sh makes one).
#   FirefoxAccessibility.py PAGE WORK_DIR ROLE [NAME]
# passes when the page's document holds one image (ROLE img) named NAME, or none (ROLE none, for
# decoration), and no table, row or cell.
import os
import subprocess
import sys
import time

import pyatspi
from AccessibilityTree import verdict
from AtspiReading import walk

WAIT = 120  # seconds Firefox may take to show the page under load
TABLE_ROLES = {"table", "table row", "table cell", "table column header", "table row header"}


def document_of(url):
    """Firefox's document of this address, once it is loaded, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(index)
            if app is None or "firefox" not in (app.name or "").lower():
                continue
            for accessible in walk(app):
                if accessible.getRoleName() != "document web":
                    continue
                document = accessible.queryDocument()
                # Offered before it is read: busy, or without the body's objects yet.
                loaded = (not accessible.getState().contains(pyatspi.STATE_BUSY)
                          and accessible.childCount > 0)
                if document.getAttributeValue("DocURL") == url and loaded:
                    return accessible
        except Exception:  # an object that went away meanwhile
            continue
    return None


def main():
    page, work, role = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    name = sys.argv[4] if len(sys.argv) > 4 else None
    url = "file://" + page
    profile = os.path.join(work, "firefox-profile")
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "user.js"), "w") as prefs:
        prefs.write('user_pref("browser.shell.checkDefaultBrowser", false);\n'
                    'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n'
                    'user_pref("browser.aboutwelcome.enabled", false);\n')
    browser = subprocess.Popen(
        ["/usr/bin/firefox-esr", "--no-remote", "--profile", profile, url],
        stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "firefox.log"), "wb"),
        env=dict(os.environ, HOME=work, XDG_CACHE_HOME=os.path.join(work, "cache"),
                 XDG_CONFIG_HOME=os.path.join(work, "config"), MESA_SHADER_CACHE_DISABLE="true",
                 GNOME_ACCESSIBILITY="1", MOZ_ENABLE_WAYLAND="0"))
    try:
        deadline = time.monotonic() + WAIT
        document = document_of(url)
        while document is None and time.monotonic() < deadline:
            time.sleep(0.2)
            document = document_of(url)
        if document is None:
            return "Firefox offered no document of " + url
        roles = [(a.getRoleName(), a.name) for a in walk(document)]
    finally:
        browser.terminate()
        browser.wait()
    print("%d objects: %s" % (len(roles), roles[:6]))
    return verdict(roles, TABLE_ROLES, role, name)


if __name__ == "__main__":
    sys.exit(main())
