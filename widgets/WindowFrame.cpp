/*
 * Finds the size of a window's frame and waits for a closed dialog's frame to vanish, asking the X
 * server directly through Qt's xcb connection. ReportedFrame reads the frame property, and
 * IsFrameReport recognises the event that says it has changed. NoteClosingFrame and
 * AwaitClosedFrame work as a pair through closingFrame, which holds one window at a time: the
 * first must run while the dialog still sits in its frame, the second after it has closed.
 */
#include "widgets/WindowFrame.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace quiltor {

namespace {

xcb_connection_t* X11Connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t FrameExtentsAtom(xcb_connection_t* connection) {
    // Asked of the server once and then kept, a failed answer included. The length passed leaves
    // out the string's closing null.
    static const xcb_atom_t atom = [connection] {
        constexpr char kName[] = "_NET_FRAME_EXTENTS";
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }();
    return atom;
}

// How long the window manager is given to take a closed dialog's frame away.
constexpr qint64 kFrameWait = 1000; // milliseconds

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// The window manager's frame of the dialog closed last, which it takes away in its own time.
std::optional<xcb_window_t> closingFrame;

// The outermost window a top-level window sits in, when the window manager has framed it.
std::optional<xcb_window_t> FrameWindowOf(xcb_connection_t* connection, xcb_window_t window) {
    // Climbs parent by parent until the root is next. For a window in frame F under the root, the
    // first pass stores F and the second returns it; a window directly under the root yields
    // nothing. A failed query ends the climb with what was found so far.
    std::optional<xcb_window_t> frame;
    for (;;) {
        const ReplyPointer<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr),
            &std::free);
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
            return frame;
        }
        frame = window = tree->parent;
    }
}

bool IsOnScreen(xcb_connection_t* connection, xcb_window_t window) {
    const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                        nullptr),
        &std::free);
    // A window already destroyed gives no reply and so counts as gone.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace

QMargins QtFrame(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    // QRect's right and bottom are the last pixels inside, for both rectangles, so the differences
    // are exact: a frame ending at 107 around a client ending at 103 gives 4.
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

std::optional<QMargins> ReportedFrame(QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) {
        return QtFrame(window);
    }
    const xcb_atom_t atom = FrameExtentsAtom(connection);
    if (atom == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    // A window without the property answers with format 0, and four 32-bit values make 16 bytes;
    // anything else counts as not reported.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) {
        return std::nullopt;
    }
    // Left, right, top, bottom.
    const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // QMargins takes left, top, right, bottom, hence the order 0, 2, 1, 3: extents of 1, 2, 30, 4
    // become a top of 30 and a right of 2.
    return QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]),
                    static_cast<int>(extents[1]), static_cast<int>(extents[3]));
}

void NoteClosingFrame(QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    // Calling winId() on a window not yet created would create it just to look for a frame.
    if (connection == nullptr || !window.testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    closingFrame = FrameWindowOf(connection, static_cast<xcb_window_t>(window.winId()));
}

bool AwaitClosedFrame() {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || !closingFrame) {
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // Polls every 5 ms, and each check is a round trip to the server. Running out of time also
    // ends in true.
    while (IsOnScreen(connection, *closingFrame) && waited.elapsed() < kFrameWait) {
        QThread::msleep(5);
    }
    // Forgotten after one wait, so a second call returns false at once.
    closingFrame.reset();
    return true;
}

bool IsFrameReport(QWidget& window, const QByteArray& eventType, void* message) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
        return false;
    }
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    xcb_connection_t* connection = X11Connection();
    // Removing the property matches too, as the event's state is not looked at; ReportedFrame then
    // returns none.
    return connection != nullptr && notify->atom == FrameExtentsAtom(connection) &&
           notify->window == static_cast<xcb_window_t>(window.winId());
}

} // namespace quiltor
