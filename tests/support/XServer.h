// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace kavelo {

// A connection of the test's own to an X server, and what the tests ask it.
class XServer {
public:
    // The display named, or DISPLAY's when none is.
    explicit XServer(const QByteArray& display = {})
        : m_c(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr))
    {
        // A connection that failed has no setup to read.
        if (connected())
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XServer() { xcb_disconnect(m_c); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool connected() const { return !xcb_connection_has_error(m_c); }
    xcb_connection_t* connection() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    // A property of window made of 32-bit values; empty when it has none such.
    QList<quint32> cardinals(xcb_window_t window, const char* property)
    {
        QList<quint32> values;
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return values;
    }

    // A window straight on the root is a popup (a menu) when it bypasses the
    // window manager; any other is one the window manager would take.
    enum TopLevel { Window, Popup };
    // The first window of that kind of process pid on the root and on the
    // screen; 0 while it has none. Under a window manager the windows it
    // took sit in its frames instead, and only popups are found.
    xcb_window_t shownWindowOf(qint64 pid, TopLevel kind)
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr);
        xcb_window_t found = 0;
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && !found; ++i) {
            const xcb_window_t child = xcb_query_tree_children(tree)[i];
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, child), nullptr);
            if (attributes && bool(attributes->override_redirect) == (kind == Popup)
                && attributes->map_state == XCB_MAP_STATE_VIEWABLE && cardinals(child, "_NET_WM_PID").value(0) == pid)
                found = child;
            free(attributes);
        }
        free(tree);
        return found;
    }

    // WM_DELETE_WINDOW, sent to the window itself as a window manager sends it.
    void askToClose(xcb_window_t window)
    {
        send(window, XCB_EVENT_MASK_NO_EVENT, window, "WM_PROTOCOLS", {atom("WM_DELETE_WINDOW")});
    }

    // The server's own screen saver is on, as the MIT-SCREEN-SAVER extension reports it.
    bool screenSaverOn()
    {
        xcb_screensaver_query_info_reply_t* info =
            xcb_screensaver_query_info_reply(m_c, xcb_screensaver_query_info(m_c, m_root), nullptr);
        const bool on = info && info->state == XCB_SCREENSAVER_STATE_ON;
        free(info);
        return on;
    }

protected:
    // A client message about window, of type with data, sent to destination for eventMask.
    void send(xcb_window_t destination, quint32 eventMask, xcb_window_t window, const char* type,
              std::initializer_list<quint32> data)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(type);
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(m_c, 0, destination, eventMask, reinterpret_cast<const char*>(&message));
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
};

// Starts server as an X server of the test's own, Xvfb with one screen of
// size on the first display free; the display once Xvfb is ready to take
// connections, empty when it was not within ms. The caller sets the process
// up beforehand (its environment, where its words go) and ends it.
inline QByteArray startXvfb(QProcess& server, QSize size, int ms)
{
    const QString screen = QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height());
    // Xvfb writes the display's number once it listens. Without -noreset it
    // resets whenever its last client leaves, and drops one connecting meanwhile.
    server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    const QDeadlineTimer deadline(ms);
    while (!server.canReadLine()) {
        if (server.state() == QProcess::NotRunning || deadline.hasExpired())
            return {};
        QTest::qWait(20);
    }
    return ':' + server.readLine().trimmed();
}

} // namespace kavelo
