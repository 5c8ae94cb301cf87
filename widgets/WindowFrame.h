#pragma once

#include <QByteArray>
#include <QMargins>
#include <optional>

class QWidget;

namespace quiltor {

// The frame a window manager draws around a top-level window. On X11 it is read from what the
// window manager reports (_NET_FRAME_EXTENTS), which Qt notices only at the window's next
// configure event and so may miss for good when the report comes after the last one; elsewhere
// it is Qt's own figure.

// The frame as last reported; none while the window manager has not reported one.
std::optional<QMargins> ReportedFrame(QWidget& window);

// Whether a native event of that type tells that the window's frame was reported anew.
bool IsFrameReport(QWidget& window, const QByteArray& eventType, void* message);

// A dialog about to close notes its frame, which the window manager takes away in its own time;
// until then the area under it cannot be painted. AwaitClosedFrame waits, taking no events,
// until the frame noted last is gone (a second at most); false when there was none to wait for.
void NoteClosingFrame(QWidget& window);
bool AwaitClosedFrame();

// The frame as Qt knows it: none before the window appears, and possibly late.
QMargins QtFrame(const QWidget& window);

} // namespace quiltor
