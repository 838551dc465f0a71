// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/WindowPlace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace kavelo {

namespace {

// A saved size may be anything an int holds.
int saturatedDifference(int a, int b)
{
    return static_cast<int>(std::clamp<qint64>(qint64(a) - b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The frame the platform reports now, or nothing while it cannot say. Under
// X11 the margins are measured against the window manager's frame window
// when it has not said them yet: the client's new size against a frame still
// being made gives negative margins (a frame 1 pixel wide around a client
// 1600 wide, and the window would grow by the difference).
std::optional<QMargins> reportedFrame(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return std::nullopt;
    return frame;
}

// What of the title bar must lie on a screen for the window to be grabbed and moved.
constexpr qint64 titleBarGrip = 100;
constexpr qint64 titleBarHeight = 24;

// The length that [from, to) and [areaFrom, areaTo) share.
qint64 overlap(qint64 from, qint64 to, qint64 areaFrom, qint64 areaTo)
{
    return std::max<qint64>(0, std::min(to, areaTo) - std::max(from, areaFrom));
}

// How far [from, to) lies from [areaFrom, areaTo), 0 where they meet.
qint64 gap(qint64 from, qint64 to, qint64 areaFrom, qint64 areaTo)
{
    return std::max<qint64>({0, areaFrom - to, from - areaTo});
}

// The non-empty area nearest to the frame at left, top of width by height; null when there is none.
const QRect* nearestArea(qint64 left, qint64 top, qint64 width, qint64 height, const QList<QRect>& areas)
{
    const QRect* nearest = nullptr;
    double nearestDistance = 0;
    for (const QRect& area : areas) {
        if (area.isEmpty())
            continue;
        const qint64 dx = gap(left, left + width, area.x(), qint64(area.x()) + area.width());
        const qint64 dy = gap(top, top + height, area.y(), qint64(area.y()) + area.height());
        const double distance = std::hypot(double(dx), double(dy));
        if (!nearest || distance < nearestDistance) {
            nearest = &area;
            nearestDistance = distance;
        }
    }
    return nearest;
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

// Sets the client area from the frame's place and size: a move of the frame
// itself would go by the frame Qt measured last, which may be the bad one.
void apply(QWidget& window, QPoint topLeft, std::optional<QSize> size, QMargins frame)
{
    const QSize frameSize = size ? *size : window.size().grownBy(frame);
    if (const std::optional<QRect> reachable = frameWithinReach(topLeft, frameSize, availableAreas())) {
        topLeft = reachable->topLeft();
        if (reachable->size() != frameSize)
            size = reachable->size();
    }
    const QSize client = size ? QSize(saturatedDifference(size->width(), frame.left() + frame.right()),
                                      saturatedDifference(size->height(), frame.top() + frame.bottom()))
                              : window.size();
    window.setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), client));
}

// Sets the window's geometry for the frame it is given, now and each time the
// frame the platform reports changes, until it reports a real one: the window
// manager may frame the window late, and say so in any order with its moves,
// resizes and exposures. One per window: a newer one takes over.
class FramePlacer final : public QObject {
public:
    using Place = std::function<void(QMargins)>;

    static void start(QWidget& window, Place place)
    {
        // The platform window must exist for the first exposure to be seen.
        window.winId();
        // A copy: each delete takes the child out of the window's own list.
        const QObjectList children = window.children();
        for (QObject* child : children)
            delete dynamic_cast<FramePlacer*>(child);
        const QMargins frame = reportedFrame(window).value_or(QMargins());
        place(frame);
        // A hidden window is placed again at its first exposure: Qt may have
        // taken a size the server reported late, from before, and shows it at that.
        if (!window.isVisible())
            new FramePlacer(window, std::move(place), std::nullopt);
        else if (frame.isNull())
            new FramePlacer(window, std::move(place), frame);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
            break;
        default:
            return false;
        }
        const std::optional<QMargins> frame = reportedFrame(m_window);
        if (!m_window.windowHandle()->isExposed() || !frame || *frame == m_applied)
            return false;
        m_applied = *frame;
        m_place(*frame);
        if (!frame->isNull())
            deleteLater();
        return false;
    }

private:
    FramePlacer(QWidget& window, Place place, std::optional<QMargins> applied)
        : QObject(&window), m_window(window), m_place(std::move(place)), m_applied(applied)
    {
        window.windowHandle()->installEventFilter(this);
    }

    QWidget& m_window;
    Place m_place;
    // The frame placed for; none while the window has not been placed since it showed.
    std::optional<QMargins> m_applied;
};

xcb_connection_t* x11Connection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}

// A property of 32-bit values of that type; empty when the window has none such.
QList<quint32> cardinals(xcb_connection_t* connection, xcb_window_t window, const char* name, xcb_atom_t type)
{
    QList<quint32> values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, atom(connection, name), type, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

// Whether something makes a window full screen when it asks: any platform
// but X11 does it itself; under X11 only a window manager that says it knows
// the state, or nothing would happen.
bool windowManagerDoesFullScreen()
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return true;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // A window manager that is gone leaves its word on the root, but not the window it names.
    const QList<quint32> check = cardinals(connection, root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (check.isEmpty() || cardinals(connection, check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) != check)
        return false;
    return cardinals(connection, root, "_NET_SUPPORTED", XCB_ATOM_ATOM).contains(atom(connection, "_NET_WM_STATE_FULLSCREEN"));
}

// The area that frame shares the most with, else the nearest; null when there is none.
const QRect* areaOf(QRect frame, const QList<QRect>& areas)
{
    const QRect* best = nullptr;
    qint64 bestShared = 0;
    for (const QRect& area : areas) {
        const QRect shared = area.intersected(frame);
        const qint64 size = qint64(shared.width()) * shared.height();
        if (!shared.isEmpty() && size > bestShared) {
            best = &area;
            bestShared = size;
        }
    }
    return best ? best : nearestArea(frame.x(), frame.y(), frame.width(), frame.height(), areas);
}

} // namespace

void placeFrame(QWidget& window, QPoint topLeft, std::optional<QSize> size)
{
    FramePlacer::start(window, [&window, topLeft, size](QMargins frame) { apply(window, topLeft, size, frame); });
}

QRect fittedClient(QPoint topLeft, QSize picture, QMargins frame, const QList<QRect>& areas)
{
    // A saved place may be anything an int holds: so far off, every screen is
    // as far, and no picture is that large.
    constexpr int farOff = 1 << 24;
    topLeft = QPoint(std::clamp(topLeft.x(), -farOff, farOff), std::clamp(topLeft.y(), -farOff, farOff));
    picture = picture.boundedTo(QSize(farOff, farOff));
    const QSize margins(frame.left() + frame.right(), frame.top() + frame.bottom());
    // A client a hand can click, drag and close: a picture narrower or lower
    // than this shows inside it at its shape.
    const QSize smallest(64, 64);
    QRect client(topLeft + QPoint(frame.left(), frame.top()), picture.isEmpty() ? picture : picture.expandedTo(smallest));
    const QRect* area = areaOf(QRect(topLeft, client.size() + margins), areas);
    if (!area || picture.isEmpty())
        return client;
    const QSize room = (area->size() - margins).expandedTo(QSize(1, 1));
    if (picture.width() > room.width() || picture.height() > room.height()) {
        const double scale = std::min(double(room.width()) / picture.width(), double(room.height()) / picture.height());
        client.setSize(QSize(std::clamp(qRound(picture.width() * scale), 1, room.width()),
                             std::clamp(qRound(picture.height() * scale), 1, room.height()))
                           .expandedTo(smallest)
                           .boundedTo(room));
    }
    const QRect whole = client.marginsAdded(frame);
    const int x = std::clamp(whole.x(), area->x(), std::max(area->x(), area->x() + area->width() - whole.width()));
    const int y = std::clamp(whole.y(), area->y(), std::max(area->y(), area->y() + area->height() - whole.height()));
    return client.translated(x - whole.x(), y - whole.y());
}

void fitToPicture(QWidget& window, QPoint topLeft, QSize picture)
{
    FramePlacer::start(window, [&window, topLeft, picture](QMargins frame) {
        window.setGeometry(fittedClient(topLeft, picture, frame, availableAreas()));
    });
}

std::optional<QRect> frameWithinReach(QPoint topLeft, QSize size, const QList<QRect>& areas)
{
    // Wide: a saved place and size may be anything an int holds.
    const qint64 left = topLeft.x(), top = topLeft.y();
    const qint64 width = std::max(size.width(), 1), height = std::max(size.height(), 1);
    const qint64 grip = std::min(titleBarGrip, width), bar = std::min(titleBarHeight, height);
    for (const QRect& area : areas) {
        const qint64 areaRight = qint64(area.x()) + area.width(), areaBottom = qint64(area.y()) + area.height();
        if (overlap(left, left + width, area.x(), areaRight) >= grip && overlap(top, top + bar, area.y(), areaBottom) >= bar)
            return std::nullopt;
    }
    const QRect* nearest = nearestArea(left, top, width, height, areas);
    if (!nearest)
        return std::nullopt;
    const QSize fitted(int(std::min<qint64>(width, nearest->width())), int(std::min<qint64>(height, nearest->height())));
    const qint64 x = std::clamp<qint64>(left, nearest->x(), qint64(nearest->x()) + nearest->width() - fitted.width());
    const qint64 y = std::clamp<qint64>(top, nearest->y(), qint64(nearest->y()) + nearest->height() - fitted.height());
    return QRect(QPoint(int(x), int(y)), fitted);
}

QRect frameBounds(const QWidget& window)
{
    // Qt keeps the frame margins it measured last, and openbox drops its border
    // on maximizing after Qt has measured them: the server's word is the one to take.
    xcb_connection_t* connection = x11Connection();
    if (connection && window.isVisible()) {
        const QList<quint32> sides = cardinals(connection, window.winId(), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        // A window manager that does not say its frame leaves Qt to measure it.
        if (sides.size() == 4) {
            const qreal ratio = window.devicePixelRatioF();
            // _NET_FRAME_EXTENTS lists left, right, top, bottom.
            const QMargins frame(qRound(sides[0] / ratio), qRound(sides[2] / ratio), qRound(sides[1] / ratio), qRound(sides[3] / ratio));
            return window.geometry().marginsAdded(frame);
        }
    }
    return window.frameGeometry();
}

WindowedFrame enterFullScreen(QWidget& window)
{
    const WindowedFrame before{frameBounds(window), window.windowState()};
    const Qt::WindowStates fullScreen = (before.states & ~(Qt::WindowMaximized | Qt::WindowMinimized)) | Qt::WindowFullScreen;
    if (windowManagerDoesFullScreen()) {
        window.setWindowState(fullScreen);
        return before;
    }
    const QScreen* screen = QGuiApplication::screenAt(before.frame.center());
    // A new geometry takes a widget out of full screen: the state goes last.
    window.setGeometry((screen ? screen : window.screen())->geometry());
    window.setWindowState(fullScreen);
    window.raise();
    return before;
}

void leaveFullScreen(QWidget& window, const std::optional<WindowedFrame>& before)
{
    if (!before) {
        window.setWindowState(window.windowState() & ~Qt::WindowFullScreen);
        return;
    }
    window.setWindowState(before->states & ~Qt::WindowFullScreen);
    if (before->states & Qt::WindowMaximized)
        return;
    // A window manager puts back the frame of a window it shows (a place asked
    // for meanwhile would come after its own); a hidden window, or one nothing
    // manages, is put back here.
    if (!window.isVisible() || !windowManagerDoesFullScreen())
        placeFrame(window, before->frame.topLeft(), before->frame.size());
}

bool platformTellsPlaces()
{
    // No capability of Qt's platform says it: Wayland's claims window management as X11's does.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void showInFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace kavelo
