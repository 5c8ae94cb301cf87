"""Figures for a screen reader on a page of hundreds of megabytes, read through AT-SPI.

Run by bench/screen-reader inside tests/system/AtspiSession.sh: the program has the picture
open; the page is made with one cell per pixel (Compress off), then each query is timed near
the page's end (medians of 30), and a key near the end is timed to its caret event (medians of
10, the xdotool process that presses it included)."""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "system"))
import pyatspi  # noqa: E402
from AtspiReading import Events, activate, application, find, keys, until  # noqa: E402

app = until(application, "the program on the accessibility bus")
frame = until(lambda: find(app, "frame", "Quiltor Converter V1.1"), "the main window")
activate("Quiltor Converter V1.1")
keys("alt+o", "c", "F5")
page = until(lambda: find(frame, "text", "HTML page"), "the HTML page")
text = page.queryText()
# The page is complete once Save is enabled.
save = until(lambda: find(app, "menu item", "Save HTML ..."), "the Save item")
until(lambda: save.getState().contains(pyatspi.STATE_ENABLED), "the whole page", 1800)
count = text.characterCount
near = count - 1000


def timed(query, runs=30):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        query()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


print(f"page: {count} characters")
for name, query in [
    ("characterCount", lambda: text.characterCount),
    ("getText 200 near the end", lambda: text.getText(near, near + 200)),
    ("caretOffset", lambda: text.caretOffset),
    ("getTextAtOffset line", lambda: text.getTextAtOffset(near, pyatspi.TEXT_BOUNDARY_LINE_START)),
    ("getSelection", lambda: text.getNSelections()),
    ("getText 64 Ki characters", lambda: text.getText(near - 70000, near)),
]:
    print(f"{name:28} {timed(query):8.2f} ms")

# The caret stands at the page's end once the page is written.
if text.caretOffset != count:
    Events("object:text-caret-moved").during(lambda: keys("ctrl+End"),
                                             lambda event: event.detail1 == count, "Ctrl+End")
latencies = []
for _ in range(10):
    heard = Events("object:text-caret-moved")
    before = text.caretOffset
    start = time.perf_counter()
    heard.during(lambda: subprocess.run(["xdotool", "key", "Left"], check=True),
                 lambda event, b=before: event.detail1 == b - 1, "Left")
    latencies.append((time.perf_counter() - start) * 1000)
print(f"{'Left key to its caret event':28} {statistics.median(latencies):8.2f} ms")
