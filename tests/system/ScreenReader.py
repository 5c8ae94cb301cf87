"""What a screen reader reads of Quiltor through AT-SPI, checked from outside the program.

Waits for the program on the accessibility bus, then: the picture as a graphic named with its
size, the status bar's panels by name, both views of the pane named; the table created by the
keyboard is read as text (its length, its first characters, a line); keys move the caret and
the events say where; typing and erasing are told with their offsets and text; Select All is
told; the options dialog's controls are named by their labels; a message box's text is read.
"""
import sys

import pyatspi
from AtspiReading import Events, activate, application, fail, find, keys, until, walk

PICTURE = sys.argv[1]


app = until(application, "the program on the accessibility bus")
frame = until(lambda: find(app, "frame", "Quiltor Converter V1.1"), "the main window")

graphic = until(lambda: find(frame, "image"), "the picture")
if not graphic.name.startswith("Picture, ") or " x " not in graphic.name:
    fail("the picture is named " + repr(graphic.name))
width, height = graphic.name[len("Picture, "):].split(" x ")
bar = find(frame, "status bar")
if bar is None or f"Width: {width}" not in bar.name or f"Height: {height}" not in bar.name:
    fail("the status bar reads " + repr(bar.name if bar else None))
about = find(frame, "text", "About document")
if about is None or about.queryText().characterCount == 0:
    fail("the about document is not read")

# The table, made with F5, is read as text.
activate("Quiltor Converter V1.1")
keys("F5")
page = until(lambda: find(frame, "text", "HTML page"), "the HTML page")
text = page.queryText()


def whole_page():
    """The pane's text once the table is written to its last line."""
    count = text.characterCount
    return count > 1000 and text.getText(count - 20, count).rstrip().endswith("</HTML>")


until(whole_page, "the table's last line")
table_length = text.characterCount  # the text itself comes in pieces of at most 64 Ki
states = page.getState()
if not states.contains(pyatspi.STATE_EDITABLE) or not states.contains(pyatspi.STATE_MULTI_LINE):
    fail("the page is not an editable multi-line text")
head = text.getText(0, 200)
if not head.startswith("<HTML>"):
    fail("the page begins " + repr(head[:40]))
line, start, end = text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)
if not line.startswith("<HTML>") or start != 0:
    fail("the first line reads " + repr(line))

# Keys move the caret, and the events say where.
caret = Events("object:text-caret-moved")
caret.during(lambda: keys("ctrl+Home", "Down", "Down", "End"),
             lambda event: event.detail1 == text.caretOffset and event.detail1 > 0,
             "the caret after Ctrl+Home, Down, Down, End")
line_end = text.caretOffset
if text.getText(line_end, line_end + 1) != "\n":
    fail("the caret is not at a line's end: " + repr(text.getText(line_end - 5, line_end + 5)))
# One key, one event: the component's own, counted from the start of the text, is not there.
left = Events("object:text-caret-moved")
left.during(lambda: keys("Left"), lambda event: event.detail1 == line_end - 1, "the caret moved left")
right = Events("object:text-caret-moved")
right.during(lambda: keys("Right"), lambda event: event.detail1 == line_end, "the caret moved back")
if len(left.seen) != 1 or len(right.seen) != 1:
    fail("a key told the caret's move " + repr([len(left.seen), len(right.seen)]) + " times")

# Typing and erasing are told with their offsets and text.
typed = Events("object:text-changed:insert")
typed.during(lambda: keys("x"),
             lambda event: event.detail1 == line_end and event.any_data == "x",
             "the letter typed")
erased = Events("object:text-changed:delete")
erased.during(lambda: keys("BackSpace"),
              lambda event: event.detail1 == line_end and event.any_data == "x",
              "the letter erased")

# Lines Create Table writes are not told one by one: a second table, then a letter typed, whose
# event comes after any the table would have made. A letter typed at the end first tells the
# second table, the first again, from the first with the letter.
keys("ctrl+End", "z")
until(lambda: text.characterCount == table_length + 1, "the letter z at the end")


def second_table_then_a_letter():
    keys("F5")
    until(lambda: find(app, "dialog", "Confirm") or find(app, "alert"), "the clearing question")
    keys("Return")
    until(lambda: text.characterCount == table_length and whole_page(), "the second table")
    keys("ctrl+Home", "y")


written = Events("object:text-changed:insert")
written.during(second_table_then_a_letter, lambda event: event.any_data == "y", "the letter y")
if [(event.detail1, event.any_data) for event in written.seen] != [(0, "y")]:
    fail("while the table was written, the page told " + repr(
        [(event.detail1, event.any_data[:20]) for event in written.seen]))
keys("Delete")

# Select All is told.
selected = Events("object:text-selection-changed")
selected.during(lambda: keys("ctrl+a"), lambda event: True, "Select All")
if text.getNSelections() != 1 or text.getSelection(0) != (0, text.characterCount):
    fail("the selection is " + repr([text.getSelection(i) for i in range(text.getNSelections())]))

# The options dialog's controls are named by their labels.
keys("alt+o", "b")
dialog = until(lambda: find(app, "dialog", "Enter Table field input"), "the options dialog")



def labels_of(accessible):
    """The names of the labels that label an object (the label-for relation's other end)."""
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


labelled = sorted(label for a in walk(dialog) if a.getRoleName() in ("text", "combo box")
                  for label in labels_of(a))
if labelled != ["Browser:", "Fill chars:", "Top row:"]:
    fail("the options dialog's controls are labelled " + repr(labelled))
keys("Escape")
until(lambda: not dialog.getState().contains(pyatspi.STATE_SHOWING), "the dialog's closing")

# A message box's text is read.
keys("alt+i", "f")
box = until(lambda: find(app, "alert") or find(app, "dialog", "Information"), "File info")
labels = [a.name for a in walk(box) if a.getRoleName() == "label"]
if not any(PICTURE.split("/")[-1] in label or "picture.bmp" in label for label in labels):
    fail("File info reads " + repr(labels))
keys("Return")
print("screen reader: every check passed")
