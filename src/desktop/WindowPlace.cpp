// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WindowPlace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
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

// Places the window again each time the frame the platform reports changes,
// until it reports a real one: the window manager may frame the window late,
// and say so in any order with its moves, resizes and exposures.
class FramePlacer final : public QObject {
public:
    FramePlacer(QWidget& window, QPoint topLeft, std::optional<QSize> size, QMargins applied)
        : QObject(&window), m_window(window), m_topLeft(topLeft), m_size(size), m_applied(applied)
    {
        window.windowHandle()->installEventFilter(this);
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
        apply(m_window, m_topLeft, m_size, *frame);
        if (!frame->isNull())
            deleteLater();
        return false;
    }

private:
    QWidget& m_window;
    QPoint m_topLeft;
    std::optional<QSize> m_size;
    QMargins m_applied;
};

} // namespace

void placeFrame(QWidget& window, QPoint topLeft, std::optional<QSize> size)
{
    // The platform window must exist for the first exposure to be seen.
    window.winId();
    const QMargins frame = reportedFrame(window).value_or(QMargins());
    apply(window, topLeft, size, frame);
    if (!window.isVisible() || frame.isNull())
        new FramePlacer(window, topLeft, size, frame);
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
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection && window.isVisible()) {
        static const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        xcb_get_property_reply_t* extents = atom ? xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, window.winId(), atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr) : nullptr;
        std::optional<QMargins> frame;
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents) == 16) {
            const auto* sides = static_cast<const uint32_t*>(xcb_get_property_value(extents));
            const qreal ratio = window.devicePixelRatioF();
            // _NET_FRAME_EXTENTS lists left, right, top, bottom.
            frame = QMargins(qRound(sides[0] / ratio), qRound(sides[2] / ratio), qRound(sides[1] / ratio), qRound(sides[3] / ratio));
        }
        free(extents);
        free(atom);
        // A window manager that does not say its frame leaves Qt to measure it.
        if (frame)
            return window.geometry().marginsAdded(*frame);
    }
    return window.frameGeometry();
}

void resizeClient(QWidget& window, QSize pixels)
{
    const qreal ratio = window.devicePixelRatioF();
    window.resize(qRound(pixels.width() / ratio), qRound(pixels.height() / ratio));
    if (window.size() * ratio == pixels)
        return;
    // Qt takes the size the server reports back as it comes; it does not set its own again.
    // Qt's offscreen platform answers as X11 too, with no connection.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
        const uint32_t size[] = {uint32_t(pixels.width()), uint32_t(pixels.height())};
        xcb_configure_window(connection, window.winId(), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_flush(connection);
    }
}

void showInFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace kavelo
