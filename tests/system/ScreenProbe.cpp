// Looks at the screen for the end-to-end test, which drives the real window from outside, as
// another program would.
//
//   quiltor_screen_probe save FILE.png             the whole screen
//   quiltor_screen_probe share X Y W H RRGGBB      the percentage of that rectangle's pixels
//                                                  that have the colour
//   quiltor_screen_probe selection                 the X11 selection's text, as UTF-8
//   quiltor_screen_probe changed FILE.png          waits until over 1000 pixels of the screen
//                                                  differ from FILE.png (a caret's blink does
//                                                  not count)
//   quiltor_screen_probe clear-while-busy X Y W H RRGGBB SX SY SW SH
//                                                  waits for screens on which under half of
//                                                  the first rectangle has the colour while
//                                                  the second (a status bar) goes on changing
//   quiltor_screen_probe fence WINDOW              returns once the window's program has
//                                                  handled every event sent before
// The waits give up after a minute, with status 1.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <xcb/xcb.h>

namespace {

int Usage() {
    std::fputs("usage: quiltor_screen_probe save FILE.png | share X Y W H RRGGBB | selection |\n"
               "       changed FILE.png | clear-while-busy X Y W H RRGGBB SX SY SW SH |\n"
               "       fence WINDOW\n",
               stderr);
    return 2;
}

QImage Screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

int Share(const QImage& screen, const QRect& area, QRgb colour) {
    int matching = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            matching += (screen.pixel(x, y) & 0xFFFFFF) == colour;
        }
    }
    return static_cast<int>(100LL * matching / (area.width() * area.height()));
}

constexpr std::chrono::seconds kPatience{60};

int PixelsDiffering(const QImage& one, const QImage& other) {
    if (one.size() != other.size()) {
        return one.width() * one.height();
    }
    int differing = 0;
    for (int y = 0; y < one.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(one.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(other.constScanLine(y));
        for (int x = 0; x < one.width(); ++x) {
            differing += (a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF);
        }
    }
    return differing;
}

bool Changed(const QImage& before) {
    constexpr int kMoreThanACaret = 1000;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (PixelsDiffering(Screen(), before) > kMoreThanACaret) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

// The status bar is repainted as the counters move, and once more with the rest of the window
// when the writer ends: one clear screen with the strip changed may be that last paint, so two
// are asked for.
bool ClearWhileBusy(const QRect& box, QRgb colour, const QRect& strip) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    QImage previous = Screen().copy(strip);
    int clearWhileMoving = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(20);
        const QImage screen = Screen();
        const QImage now = screen.copy(strip);
        const bool clear = Share(screen, box, colour) < 50;
        if (!clear) {
            clearWhileMoving = 0;
        } else if (now != previous && ++clearWhileMoving == 2) {
            return true;
        }
        previous = now;
    }
    return false;
}

// A program answers the window manager's ping as it reads its events, in order; the events it
// had read before are handled once it reads on, so the third answer comes after every event
// sent before the first ping has been handled, and what that handling sent the server.
class Fence {
public:
    Fence() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Fence() { xcb_disconnect(connection_); }
    Fence(const Fence&) = delete;
    Fence& operator=(const Fence&) = delete;

    bool Pass(xcb_window_t window) {
        if (xcb_connection_has_error(connection_)) {
            return false;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        protocols_ = Atom("WM_PROTOCOLS");
        ping_ = Atom("_NET_WM_PING");
        // Qt answers to the root with StructureNotify and SubstructureRedirect: the window
        // manager holds the second.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        for (uint32_t round = 1; round <= 3; ++round) {
            if (!Ping(window, round)) {
                return false;
            }
        }
        return true;
    }

private:
    xcb_atom_t Atom(const char* name) {
        const auto cookie =
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    bool Ping(xcb_window_t window, uint32_t stamp) {
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = window;
        ping.type = protocols_;
        ping.data.data32[0] = ping_;
        ping.data.data32[1] = stamp;
        ping.data.data32[2] = window;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&ping));
        xcb_flush(connection_);
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection_);
            if (event == nullptr) {
                if (xcb_connection_has_error(connection_)) {
                    return false;
                }
                QThread::msleep(5);
                continue;
            }
            const bool answer = IsAnswer(*event, stamp);
            std::free(event);
            if (answer) {
                return true;
            }
        }
        return false;
    }

    bool IsAnswer(const xcb_generic_event_t& event, uint32_t stamp) const {
        if ((event.response_type & 0x7F) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        return message.window == root_ && message.type == protocols_ &&
               message.data.data32[0] == ping_ && message.data.data32[1] == stamp;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t ping_ = XCB_ATOM_NONE;
};

QRect RectangleAt(char** argv) {
    return QRect(std::stoi(argv[0]), std::stoi(argv[1]), std::stoi(argv[2]), std::stoi(argv[3]));
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "save") == 0) {
        return Screen().save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    if (argc == 7 && std::strcmp(argv[1], "share") == 0) {
        const QRect area = RectangleAt(argv + 2);
        const auto colour = static_cast<QRgb>(std::stoul(argv[6], nullptr, 16));
        const QImage screen = Screen();
        if (area.isEmpty() || !screen.rect().contains(area)) {
            return Usage();
        }
        std::printf("%d\n", Share(screen, area, colour));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "selection") == 0) {
        const QByteArray text = QGuiApplication::clipboard()->text(QClipboard::Selection).toUtf8();
        std::fwrite(text.data(), 1, static_cast<std::size_t>(text.size()), stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "changed") == 0) {
        const QImage before(QString::fromLocal8Bit(argv[2]));
        return !before.isNull() && Changed(before.convertToFormat(QImage::Format_RGB32)) ? 0 : 1;
    }
    if (argc == 11 && std::strcmp(argv[1], "clear-while-busy") == 0) {
        const QRect box = RectangleAt(argv + 2);
        const QRect strip = RectangleAt(argv + 7);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        if (box.isEmpty() || strip.isEmpty() || !screen.contains(box) || !screen.contains(strip)) {
            return Usage();
        }
        return ClearWhileBusy(box, static_cast<QRgb>(std::stoul(argv[6], nullptr, 16)), strip) ? 0
                                                                                               : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "fence") == 0) {
        return Fence().Pass(static_cast<xcb_window_t>(std::stoul(argv[2], nullptr, 0))) ? 0 : 1;
    }
    return Usage();
}
