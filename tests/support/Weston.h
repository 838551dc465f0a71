// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>

namespace kavelo {

// A Wayland compositor of the test's own: Weston's headless back end, with
// its desktop shell (a panel along the top, as GNOME's bar) and the pixman
// renderer, so that what it shows can be taken as a picture. It takes no
// input. Until destroyed.
class Weston {
public:
    // Starts it; ready() says whether it came up within ms.
    Weston(QSize screen, int ms)
    {
        m_weston.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_weston.setProcessEnvironment(environment());
        // --debug opens the screenshooter to any client.
        m_weston.start(QStringLiteral("weston"), {"--backend=headless-backend.so", "--use-pixman", "--debug", "--idle-time=0",
                                                  "--log=" + m_runtime.filePath(QStringLiteral("weston.log")),
                                                  "--socket=" + socket, QStringLiteral("--width=%1").arg(screen.width()),
                                                  QStringLiteral("--height=%1").arg(screen.height())});
        // The shell's panel is the last thing it draws at the start.
        m_ready = m_weston.waitForStarted() && QTest::qWaitFor([&] {
            if (!QFile::exists(m_runtime.filePath(socket)))
                return false;
            const QImage shown = screenshot();
            return !shown.isNull() && shown.pixel(screen.width() / 2, 4) != shown.pixel(screen.width() / 2, screen.height() - 4);
        }, ms);
    }
    ~Weston()
    {
        m_weston.terminate();
        m_weston.waitForFinished();
    }

    bool ready() const { return m_ready; }

    // This environment with this compositor as the Wayland display, and no X display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Made 0700, as Wayland wants it.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        environment.remove(QStringLiteral("DISPLAY"));
        return environment;
    }

    // What the screen shows now; null when the screenshooter failed.
    QImage screenshot() const
    {
        QTemporaryDir folder;
        QProcess shooter;
        shooter.setProcessEnvironment(environment());
        shooter.setWorkingDirectory(folder.path());
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
            return {};
        const QStringList shots = QDir(folder.path()).entryList({"*.png"}, QDir::Files);
        return shots.size() == 1 ? QImage(folder.filePath(shots[0])).convertToFormat(QImage::Format_RGB32) : QImage();
    }

private:
    const QString socket = QStringLiteral("kavelo-test");
    QTemporaryDir m_runtime;
    QProcess m_weston;
    bool m_ready = false;
};

} // namespace kavelo
