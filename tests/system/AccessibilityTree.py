#!/usr/bin/python3
# What a screen reader is given of a page in Chromium: its full accessibility tree, read through
# the DevTools protocol on a pipe (--remote-debugging-pipe: commands on descriptor 3, answers on
# 4, each a JSON text ended by a zero byte).
#   AccessibilityTree.py PAGE WORK_DIR ROLE [NAME]
# passes when the tree holds one node of ROLE (img, or none for decoration) named NAME, and no
# table, row or cell that is not ignored.
import fcntl
import json
import os
import subprocess
import sys


class DevTools:
    def __init__(self, work):
        # The child's ends first moved above 4, so that giving them as 3 and 4 overwrites neither.
        ends = os.pipe()
        commands_read, self.commands = fcntl.fcntl(ends[0], fcntl.F_DUPFD_CLOEXEC, 10), ends[1]
        os.close(ends[0])
        ends = os.pipe()
        self.answers, answers_write = ends[0], fcntl.fcntl(ends[1], fcntl.F_DUPFD_CLOEXEC, 10)
        os.close(ends[1])

        # In the child, before Chromium starts; the pipes themselves are closed on exec.
        def give_pipes():
            os.dup2(commands_read, 3)
            os.dup2(answers_write, 4)

        self.browser = subprocess.Popen(
            ["/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--remote-debugging-pipe", "--user-data-dir=" + os.path.join(work, "profile"),
             "about:blank"],
            preexec_fn=give_pipes, close_fds=False,
            stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(work, "chromium.log"), "wb"),
            env=dict(os.environ, HOME=work))
        os.close(commands_read)
        os.close(answers_write)
        self.pending = b""
        self.next_id = 0

    def message(self):
        while b"\0" not in self.pending:
            chunk = os.read(self.answers, 1 << 16)
            if not chunk:
                raise RuntimeError("Chromium closed its pipe")
            self.pending += chunk
        text, self.pending = self.pending.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, params=None, session=None, until_event=None):
        """Sends a command and returns its result; with until_event, also waits for that event."""
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = session
        os.write(self.commands, json.dumps(command).encode() + b"\0")
        result, seen = None, until_event is None
        while result is None or not seen:
            message = self.message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(method + ": " + json.dumps(message["error"]))
                result = message["result"]
            elif message.get("method") == until_event:
                seen = True
        return result

    def close(self):
        self.browser.kill()
        self.browser.wait()


def main():
    page, work, role = sys.argv[1], sys.argv[2], sys.argv[3]
    name = sys.argv[4] if len(sys.argv) > 4 else None
    tools = DevTools(work)
    try:
        target = tools.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = tools.call("Target.attachToTarget", {"targetId": target, "flatten": True})
        session = session["sessionId"]
        tools.call("Page.enable", session=session)
        tools.call("Page.navigate", {"url": "file://" + os.path.abspath(page)}, session,
                   until_event="Page.loadEventFired")
        nodes = tools.call("Accessibility.getFullAXTree", session=session)["nodes"]
    finally:
        tools.close()
    shown = [n for n in nodes if not n.get("ignored")]
    roles = [(n.get("role", {}).get("value"), n.get("name", {}).get("value")) for n in shown]
    print("%d nodes, %d not ignored: %s" % (len(nodes), len(shown), roles[:12]))
    return verdict(roles, ("table", "row", "cell", "gridcell", "LayoutTable", "LayoutTableRow",
                           "LayoutTableCell"), role, name)


def verdict(roles, table_roles, role, name):
    """What is wrong with a page's (role, name) pairs, or 0: one image named name (role img) or
    none (role none), and nothing of the table."""
    tables = [r for r in roles if r[0] in table_roles]
    images = [r for r in roles if r[0] == "image"]
    if tables:
        return "the table's parts reach the screen reader: %s" % tables[:5]
    if role == "img" and images != [("image", name)]:
        return "not one image named %r: %s" % (name, images)
    if role == "none" and images:
        return "decoration shown as an image: %s" % images
    return 0


if __name__ == "__main__":
    sys.exit(main())
