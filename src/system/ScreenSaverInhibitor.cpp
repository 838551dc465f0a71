// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace kavelo {

namespace {
const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage screenSaverCall(const QString& method)
{
    // The bus name serves as the interface name too, so one constant fills both arguments.
    return QDBusMessage::createMethodCall(service, path, service, method);
}

void uninhibit(uint cookie)
{
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    // send() queues the message without waiting for a reply, so this can run from the destructor
    // and from reply handlers.
    QDBusConnection::sessionBus().send(call);
}

xcb_connection_t* x11WithScreenSaver()
{
    // Null on Wayland or any other platform than X11. The connection belongs to Qt and is never
    // closed here.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    return extension && extension->present ? connection : nullptr;
}
} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject* parent) : QObject(parent), m_x11(x11WithScreenSaver()) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // Resumes the X server and gives back a cookie already held; only an unanswered Inhibit is
    // left for the lines below.
    setInhibited(false);
    if (!m_inhibitPending)
        return;
    // The answer to an Inhibit still on its way is let go when it comes.
    m_inhibitPending->disconnect(this);
    // Without a parent the watcher outlives this object. It is its own context in the new handler,
    // which captures nothing of the inhibitor.
    m_inhibitPending->setParent(nullptr);
    connect(m_inhibitPending, &QDBusPendingCallWatcher::finished, m_inhibitPending, [](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        if (!reply.isError())
            uninhibit(reply.value());
    });
}

void ScreenSaverInhibitor::setInhibited(bool inhibited)
{
    // Repeated calls with the same value stop here, which keeps suspends and resumes paired.
    if (inhibited == m_inhibited)
        return;
    // Set before the bus is asked, because the reply handler reads it to learn what is wanted by
    // then.
    m_inhibited = inhibited;
    suspendX11(inhibited);
    if (inhibited)
        inhibitOnBus();
    else
        uninhibitOnBus();
}

void ScreenSaverInhibitor::suspendX11(bool suspend)
{
    if (!m_x11)
        return;
    // The server counts suspends per client: every one here is matched by a resume.
    xcb_screensaver_suspend(m_x11, suspend);
    // xcb only buffers requests; unflushed, the suspend could wait there while the screen blanks.
    xcb_flush(m_x11);
}

void ScreenSaverInhibitor::inhibitOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // One already on its way answers for this one too.
    if (!bus.isConnected() || m_cookie || m_inhibitPending)
        return;
    QDBusMessage inhibit = screenSaverCall(QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("Kavelo") << QStringLiteral("動画を再生しています");
    m_inhibitPending = new QDBusPendingCallWatcher(bus.asyncCall(inhibit), this);
    connect(m_inhibitPending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        m_inhibitPending = nullptr;
        const QDBusPendingReply<uint> reply = *call;
        // No service answers: the desktop has nothing to inhibit.
        if (reply.isError())
            return;
        m_cookie = reply.value();
        // Turned off while the call was under way: uninhibitOnBus() had no cookie to give back
        // then, so it is given back now. After on, off, on the flag is true again and the cookie
        // stays.
        if (!m_inhibited)
            uninhibitOnBus();
    });
}

void ScreenSaverInhibitor::uninhibitOnBus()
{
    if (!m_cookie)
        return;
    uninhibit(*m_cookie);
    m_cookie.reset();
}

} // namespace kavelo
