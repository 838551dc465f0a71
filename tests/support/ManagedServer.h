// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "XServer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <memory>

namespace kavelo {

// The X server, as the window manager's peers reach it.
class ManagedServer : public XServer {
public:
    using XServer::XServer;

    // WM_STATE as ICCCM gives it.
    static constexpr quint32 withdrawnState = 0;
    static constexpr quint32 iconicState = 3;

    bool managed() { return !cardinals(root(), "_NET_SUPPORTING_WM_CHECK").isEmpty(); }

    // A notification area owns the screen's tray selection.
    bool hasTrayHost()
    {
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection(), xcb_get_selection_owner(connection(), atom("_NET_SYSTEM_TRAY_S0")), nullptr);
        const bool owned = owner && owner->owner != XCB_NONE;
        free(owner);
        return owned;
    }

    // The ICCCM state the window manager gives the window; withdrawn when it gives none.
    quint32 windowState(xcb_window_t window) { return cardinals(window, "WM_STATE").value(0, withdrawnState); }

    // The managed windows of process pid, in the order they were mapped.
    QList<xcb_window_t> windowsOf(qint64 pid)
    {
        QList<xcb_window_t> windows;
        for (const quint32 window : cardinals(root(), "_NET_CLIENT_LIST"))
            if (cardinals(window, "_NET_WM_PID").value(0) == pid)
                windows << window;
        return windows;
    }
    // The first of them, 0 while it has none.
    xcb_window_t windowOf(qint64 pid) { return windowsOf(pid).value(0); }

    // The windows of process pid that stand straight on the root, mapped or
    // not, popups aside: with no window manager, those it would frame.
    QList<xcb_window_t> topLevelsOf(qint64 pid)
    {
        QList<xcb_window_t> windows;
        xcb_connection_t* c = connection();
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root()), nullptr);
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t child = xcb_query_tree_children(tree)[i];
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, child), nullptr);
            if (attributes && !attributes->override_redirect && cardinals(child, "_NET_WM_PID").value(0) == pid)
                windows << child;
            free(attributes);
        }
        free(tree);
        return windows;
    }

    bool mapped(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        return viewable;
    }

    // The window's own area on the screen, without the frame; null when it is gone.
    QRect client(xcb_window_t window)
    {
        xcb_connection_t* c = connection();
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        xcb_translate_coordinates_reply_t* place =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root(), 0, 0), nullptr);
        const QRect rect = size && place ? QRect(place->dst_x, place->dst_y, size->width, size->height) : QRect();
        free(size);
        free(place);
        return rect;
    }

    // The window's frame as the window manager reports it: the client's
    // place and size on the screen, widened by _NET_FRAME_EXTENTS.
    QRect frame(xcb_window_t window)
    {
        const QRect inside = client(window);
        if (inside.isNull())
            return {};
        const QList<quint32> extents = cardinals(window, "_NET_FRAME_EXTENTS");
        return inside.marginsAdded(QMargins(extents.value(0), extents.value(2), extents.value(1), extents.value(3)));
    }

    // What the screen shows in area; null when it lies off the screen.
    QImage screenImage(QRect area)
    {
        xcb_connection_t* c = connection();
        xcb_get_image_reply_t* reply = xcb_get_image_reply(c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), area.x(), area.y(), area.width(), area.height(), ~0u), nullptr);
        QImage image;
        if (reply && reply->depth == 24 && xcb_get_image_data_length(reply) == area.width() * area.height() * 4)
            image = QImage(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32).copy();
        free(reply);
        return image;
    }

    // The window's title, as a window manager shows it.
    QString title(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection(),
            xcb_get_property(connection(), 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024), nullptr);
        const QString text = reply ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                                       xcb_get_property_value_length(reply)) : QString();
        free(reply);
        return text;
    }

    bool hasState(xcb_window_t window, const char* state) { return cardinals(window, "_NET_WM_STATE").contains(atom(state)); }

    // A request to the window manager about window, as pagers and taskbars send it.
    void ask(xcb_window_t window, const char* type, std::initializer_list<quint32> data)
    {
        send(root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, window, type, data);
    }
};

// An X server of the test's own with openbox managing it, unless told to
// run bare, until destroyed.
class ManagedDesktop {
public:
    enum WindowManager { Openbox, None };
    // Starts both; ready() says whether they came up within ms.
    ManagedDesktop(QSize screen, int ms, WindowManager manager = Openbox)
    {
        m_display = startXvfb(m_server, screen, ms);
        if (m_display.isEmpty())
            return;
        m_x = std::make_unique<ManagedServer>(m_display);
        if (!m_x->connected())
            return;
        if (manager == None) {
            m_ready = true;
            return;
        }
        m_wm.setProcessEnvironment(environment());
        m_wm.start(QStringLiteral("openbox"), {"--sm-disable"});
        m_ready = m_wm.waitForStarted() && QTest::qWaitFor([this] { return m_x->managed(); }, ms);
    }
    ~ManagedDesktop()
    {
        m_x.reset();
        for (QProcess* process : {&m_wm, &m_server}) {
            process->terminate();
            process->waitForFinished();
        }
    }

    bool ready() const { return m_ready; }
    const QByteArray& display() const { return m_display; }
    ManagedServer& x() { return *m_x; }
    // This environment with DISPLAY naming this server.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        return environment;
    }

private:
    QProcess m_server;
    QProcess m_wm;
    QByteArray m_display;
    std::unique_ptr<ManagedServer> m_x;
    bool m_ready = false;
};

// Waits until the frame has stood still for a moment and satisfies done; the frame then, null if it never did within ms.
template <class Done>
QRect settledFrame(ManagedServer& x, xcb_window_t window, Done done, int ms = 20000)
{
    QRect last;
    QElapsedTimer still, total;
    still.start();
    total.start();
    while (total.elapsed() < ms) {
        const QRect now = x.frame(window);
        if (now != last) {
            last = now;
            still.restart();
        } else if (still.elapsed() > 300 && done(now)) {
            return now;
        }
        QTest::qWait(20);
    }
    return {};
}

} // namespace kavelo
