#!/usr/bin/python3
"""quiltor-convert --eml as mail programs and mail servers take it: Python's email package (policy
default) parses the draft without a defect, with both parts; every line is at most 78
characters; the HTML part is the page the converter writes without --eml, and a whole page's
part shows the picture pixel for pixel in Chromium, Firefox and WebKit; and the draft, sent
through an SMTP server on 127.0.0.1 that this script starts (aiosmtpd), arrives with the same
parts.

    DraftMessage.py CONVERTER WORK_DIR"""
import asyncio
import email
import os
import smtplib
import subprocess
import sys
import threading
from email import policy

from aiosmtpd.smtp import SMTP
from PIL import Image


def fail(message):
    print("draft:", message, file=sys.stderr)
    sys.exit(1)


def parts_of(message_bytes):
    message = email.message_from_bytes(message_bytes, policy=policy.default)
    defects = list(message.defects)
    parts = list(message.iter_parts())
    for part in parts:
        defects += part.defects
    if defects:
        fail(f"defects: {defects}")
    return message, [(part.get_content_type(), part.get_content()) for part in parts]


class Keep:
    """Keeps what the server receives."""

    def __init__(self):
        self.received = []
        self.arrived = threading.Event()

    async def handle_DATA(self, server, session, envelope):
        self.received.append(envelope.original_content)
        self.arrived.set()
        return "250 Message accepted"


def serve(keep):
    """An SMTP server on 127.0.0.1 on a port the system chooses; returns the port once it
    listens."""
    loop = asyncio.new_event_loop()
    listening = threading.Event()
    port = []

    def run():
        asyncio.set_event_loop(loop)
        server = loop.run_until_complete(
            loop.create_server(lambda: SMTP(keep), host="127.0.0.1", port=0))
        port.append(server.sockets[0].getsockname()[1])
        listening.set()
        loop.run_forever()

    threading.Thread(target=run, daemon=True).start()
    listening.wait(60) or fail("the SMTP server did not start")
    return port[0]


def shown(engine, work, page, shot):
    """The screenshot engine takes of page, 500 x 400."""
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_CACHE_HOME=os.path.join(work, "cache"))
    profile = os.path.join(work, "profile-" + engine)
    os.makedirs(profile, exist_ok=True)
    url = "file://" + page
    commands = {
        "chromium": ["/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                     "--force-color-profile=srgb", "--window-size=500,400",
                     "--user-data-dir=" + profile, "--screenshot=" + shot, url],
        "firefox": ["firefox", "--headless", "--no-remote", "--profile", profile,
                    "--window-size=500,400", "--screenshot", shot, url],
        "webkit": ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "WebKitShot.py"),
                   url, shot, "500", "400"],
    }
    subprocess.run(commands[engine], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=True)
    return Image.open(shot).convert("RGB")


def check_in_browsers(converter, work, picture, logo):
    """A whole page's draft: its HTML part, as a file, shows the picture at the top left."""
    whole = subprocess.run([converter, "--eml", "-o", "-", picture], check=True,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    _, parts = parts_of(whole)
    page = os.path.join(work, "draft-part.html")
    with open(page, "w", encoding="utf-8") as out:
        out.write(parts[1][1])
    for engine in ("chromium", "firefox", "webkit"):
        shot = shown(engine, work, page, os.path.join(work, engine + ".png"))
        seen = shot.crop((0, 0) + logo.size)
        if list(seen.getdata()) != list(logo.getdata()):
            fail(f"{engine} does not show the draft's page pixel for pixel")


def main():
    converter, work = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    logo = Image.new("RGB", (120, 48), (255, 255, 255))
    for x in range(120):
        for y in range(48):
            if (x - 24) ** 2 + (y - 24) ** 2 < 400:
                logo.putpixel((x, y), (200, 30, 40))
            elif 60 <= x < 110 and 18 <= y < 30:
                logo.putpixel((x, y), (20, 60, 200))
    picture = os.path.join(work, "logo.png")
    logo.save(picture)
    subprocess.run([converter, "--email", "--eml", "--subject", "Our logo \u2014 in cells",
                    picture], check=True, stderr=subprocess.DEVNULL)
    draft = open(os.path.join(work, "logo.eml"), "rb").read()
    page = subprocess.run([converter, "--email", "-o", "-", picture], check=True,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout

    message, parts = parts_of(draft)
    if message["Subject"] != "Our logo \u2014 in cells" or message["X-Unsent"] != "1":
        fail(f"headers: {message['Subject']!r}, X-Unsent {message['X-Unsent']!r}")
    if message["From"] is not None or message["To"] is not None or message["Date"] is None:
        fail("a draft names no sender or recipient, and has a date")
    if [kind for kind, _ in parts] != ["text/plain", "text/html"]:
        fail(f"parts: {[kind for kind, _ in parts]}")
    if parts[0][1] != "logo.png" or parts[1][1].encode() != page:
        fail("the parts are not the alternative text and the page")
    longest = max(len(line) for line in draft.split(b"\r\n"))
    if longest > 78:
        fail(f"a line of {longest} characters")

    check_in_browsers(converter, work, picture, logo)

    keep = Keep()
    port = serve(keep)
    with smtplib.SMTP("127.0.0.1", port, timeout=60) as client:
        client.sendmail("maker@example.org", ["friend@example.org"], draft)
    keep.arrived.wait(60) or fail("nothing arrived")
    _, arrived = parts_of(keep.received[0])
    if arrived != parts:
        fail("the parts that arrived differ from those sent")
    print(f"draft of {len(draft)} bytes: no defect, 2 parts, lines of at most {longest}; "
          f"its page pixel for pixel in Chromium, Firefox and WebKit; "
          f"sent through SMTP on port {port} and arrived the same")


if __name__ == "__main__":
    main()
