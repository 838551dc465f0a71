// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QProcess>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

using namespace std::chrono_literals;

namespace kavelo {

namespace {

// What a service's Inhibit takes.
enum class Arguments {
    // application, reason
    NameReason,
    // app_id, toplevel_xid, reason, flags
    SessionManager,
};

struct BusService {
    const char* service;
    const char* path;
    const char* interface;
    Arguments inhibit;
    const char* uninhibit;
    // It serves SimulateUserActivity, which wakes the screen. GNOME's proxy
    // of this name answers it with "not supported": GNOME is woken by its own.
    bool wakes;
};

// A desktop serves some of these; each one served holds the screen.
constexpr BusService busServices[] = {
    // KDE, LXQt, xscreensaver-systemd, GNOME's proxy.
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     Arguments::NameReason, "UnInhibit", true},
    // mate-screensaver answers to no other name.
    {"org.mate.ScreenSaver", "/org/mate/ScreenSaver", "org.mate.ScreenSaver", Arguments::NameReason, "UnInhibit",
     true},
    // GNOME, Cinnamon and MATE sessions: the session does not go idle.
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
     Arguments::SessionManager, "Uninhibit", false},
    // Xfce's power manager.
    {"org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
     "org.freedesktop.PowerManagement.Inhibit", Arguments::NameReason, "UnInhibit", false},
};

// The session manager's flag for "idle".
constexpr uint inhibitIdle = 8;
// Shorter than the least timeout xscreensaver's settings offer, a minute.
constexpr auto xscreensaverBeat = 30s;

QDBusMessage busCall(const BusService& bus, const char* method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(bus.service), QLatin1String(bus.path),
                                                       QLatin1String(bus.interface), QLatin1String(method));
    // A service that is not running is not started for us: the bus would start
    // mate-screensaver on any desktop where it is installed.
    call.setAutoStartService(false);
    return call;
}

// GNOME's own screen saver, the shell's: it takes no SimulateUserActivity,
// but lifts its shield, lighting the screen, when told it is no longer active.
void wakeGnomeShell()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"),
                                                       QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("SetActive"));
    call.setAutoStartService(false);
    call << false;
    QDBusConnection::sessionBus().send(call);
}

void uninhibit(const BusService& bus, uint cookie)
{
    QDBusMessage call = busCall(bus, bus.uninhibit);
    call << cookie;
    QDBusConnection::sessionBus().send(call);
}

xcb_connection_t* x11Connection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool hasScreenSaverExtension(xcb_connection_t* x11)
{
    const xcb_query_extension_reply_t* extension = x11 ? xcb_get_extension_data(x11, &xcb_screensaver_id) : nullptr;
    return extension && extension->present;
}

// xscreensaver keeps this property on the root window while it runs.
bool xscreensaverRuns(xcb_connection_t* x11)
{
    static constexpr char name[] = "_SCREENSAVER_STATUS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(x11, xcb_intern_atom(x11, true, sizeof name - 1, name), nullptr);
    const xcb_atom_t status = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atom);
    if (status == XCB_ATOM_NONE)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11)).data->root;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        x11, xcb_get_property(x11, false, root, status, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    const bool runs = property && property->type != XCB_ATOM_NONE;
    free(property);
    return runs;
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(const QWidget& window)
    : m_window(window), m_x11(x11Connection()), m_x11Suspends(hasScreenSaverExtension(m_x11))
{
    static_assert(std::size(busServices) == std::tuple_size_v<decltype(m_holds)>);
    m_xscreensaverBeat.setInterval(xscreensaverBeat);
    connect(&m_xscreensaverBeat, &QTimer::timeout, this, &ScreenSaverInhibitor::wakeXScreenSaver);
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    setInhibited(false);
    for (std::size_t i = 0; i < m_holds.size(); ++i) {
        QDBusPendingCallWatcher* pending = m_holds[i].pending;
        if (!pending)
            continue;
        // The answer to an Inhibit still on its way is let go when it comes.
        pending->disconnect(this);
        pending->setParent(nullptr);
        const BusService& bus = busServices[i];
        connect(pending, &QDBusPendingCallWatcher::finished, pending, [&bus](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<uint> reply = *call;
            if (!reply.isError())
                uninhibit(bus, reply.value());
        });
    }
}

void ScreenSaverInhibitor::setInhibited(bool inhibited)
{
    if (inhibited == m_inhibited)
        return;
    m_inhibited = inhibited;
    suspendX11(inhibited);
    for (std::size_t i = 0; i < m_holds.size(); ++i) {
        if (inhibited)
            inhibitOnBus(i);
        else
            uninhibitOnBus(i);
    }
    if (inhibited) {
        wakeXScreenSaver();
        wakeGnomeShell();
    } else {
        m_xscreensaverBeat.stop();
    }
}

void ScreenSaverInhibitor::suspendX11(bool suspend)
{
    if (!m_x11)
        return;
    // Playback that began without input (a remote's play, the list moving on)
    // wakes the screen as a key would.
    if (suspend)
        xcb_force_screen_saver(m_x11, XCB_SCREEN_SAVER_RESET);
    // The server counts suspends per client: every one here is matched by a resume.
    if (m_x11Suspends)
        xcb_screensaver_suspend(m_x11, suspend);
    xcb_flush(m_x11);
}

void ScreenSaverInhibitor::inhibitOnBus(std::size_t service)
{
    const BusService& bus = busServices[service];
    Hold& hold = m_holds[service];
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return;
    if (bus.wakes)
        session.send(busCall(bus, "SimulateUserActivity"));
    // One already on its way answers for this one too.
    if (hold.pending)
        return;
    const QString reason = QStringLiteral("動画を再生しています");
    QDBusMessage inhibit = busCall(bus, "Inhibit");
    if (bus.inhibit == Arguments::SessionManager) {
        // The id of an X window, where there is one; the session shows which.
        const uint window = m_x11 ? uint(m_window.internalWinId()) : 0;
        inhibit << QStringLiteral("kavelo") << window << reason << inhibitIdle;
    } else {
        inhibit << QStringLiteral("Kavelo") << reason;
    }
    hold.pending = new QDBusPendingCallWatcher(session.asyncCall(inhibit), this);
    connect(hold.pending, &QDBusPendingCallWatcher::finished, this, [this, service](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        Hold& hold = m_holds[service];
        hold.pending = nullptr;
        const QDBusPendingReply<uint> reply = *call;
        // No service answers: the desktop does not serve this one.
        if (reply.isError())
            return;
        hold.cookie = reply.value();
        if (!m_inhibited)
            uninhibitOnBus(service);
    });
}

void ScreenSaverInhibitor::uninhibitOnBus(std::size_t service)
{
    Hold& hold = m_holds[service];
    if (!hold.cookie)
        return;
    uninhibit(busServices[service], *hold.cookie);
    hold.cookie.reset();
}

void ScreenSaverInhibitor::wakeXScreenSaver()
{
    if (!m_x11 || !xscreensaverRuns(m_x11)) {
        m_xscreensaverBeat.stop();
        return;
    }
    // As xscreensaver-command(1) documents: -deactivate is input, again and
    // again it keeps the screen from blanking. Started on its own, never waited for.
    QProcess command;
    command.setProgram(QStringLiteral("xscreensaver-command"));
    command.setArguments({QStringLiteral("-deactivate")});
    command.setStandardOutputFile(QProcess::nullDevice());
    command.setStandardErrorFile(QProcess::nullDevice());
    command.startDetached();
    m_xscreensaverBeat.start();
}

} // namespace kavelo
