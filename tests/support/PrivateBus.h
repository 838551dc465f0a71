// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>

namespace kavelo {

// A session bus of the test's own, never the machine's: it is named in
// DBUS_SESSION_BUS_ADDRESS for this process and what it starts, so it must
// exist before anything in the process talks to a session bus.
class PrivateBus {
public:
    PrivateBus()
    {
        // A test that crashes takes its bus, and what lives on it, along.
        m_daemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForReadyRead(10000))
            qFatal("dbus-daemon did not start: %s", qPrintable(m_daemon.errorString()));
        address = m_daemon.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        if (!QDBusConnection::sessionBus().isConnected())
            qFatal("no connection to the private bus at %s", address.constData());
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    QByteArray address;

private:
    QProcess m_daemon;
};

} // namespace kavelo
