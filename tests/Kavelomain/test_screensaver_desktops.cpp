// SPDX-License-Identifier: GPL-3.0-or-later
// The program against the screen savers and power managers Debian's desktops
// run, each on an X server and a session bus of its own. The daemons wait a
// minute at least, so every desktop goes through the same steps at once: idle
// with the program open, it sleeps; a play from outside wakes it; the movie
// holds it awake longer than any delay; paused, it sleeps again.
#include "XServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/prctl.h>

using namespace kavelo;

namespace {

const QString mpris = QStringLiteral("org.mpris.MediaPlayer2.kavelo");
// The services the program may call; the bus would start each of these for a caller that lets it.
const QStringList ourServices{"org.freedesktop.ScreenSaver", "org.mate.ScreenSaver", "org.gnome.SessionManager",
                              "org.freedesktop.PowerManagement"};
constexpr int startMs = 30000;
// Longer than any desktop's delay.
constexpr int holdMs = 90000;

// One desktop: an X server, a session bus, its daemons and the program, all
// in a folder of its own, all ended with it.
class Desktop {
public:
    explicit Desktop(const QString& name) : m_name(name)
    {
        for (const char* folder : {"config", "config-dirs", "data", "cache", "runtime"})
            QDir(m_folder.path()).mkdir(folder);
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment.insert("HOME", m_folder.path());
        m_environment.insert("XDG_CONFIG_HOME", path("config"));
        // mate-session starts nothing from /etc/xdg/autostart: each desktop runs what its row says.
        m_environment.insert("XDG_CONFIG_DIRS", path("config-dirs"));
        m_environment.insert("XDG_DATA_HOME", path("data"));
        m_environment.insert("XDG_CACHE_HOME", path("cache"));
        m_environment.insert("XDG_RUNTIME_DIR", path("runtime"));
        m_environment.insert("GSETTINGS_BACKEND", "keyfile");
        m_environment.insert("NO_AT_BRIDGE", "1");
        // No system bus unless the desktop brings one of its own.
        m_environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + path("no-system-bus"));
        m_environment.remove("DBUS_SESSION_BUS_ADDRESS");
        m_environment.remove("LD_PRELOAD");
    }
    ~Desktop()
    {
        m_bus.reset();
        QDBusConnection::disconnectFromBus(m_name);
        m_x.reset();
        for (auto process = m_processes.rbegin(); process != m_processes.rend(); ++process) {
            (*process)->terminate();
            if (!(*process)->waitForFinished(5000))
                (*process)->kill();
            (*process)->waitForFinished();
        }
        QFile log(path("log"));
        if (QTest::currentTestFailed() && log.open(QIODevice::ReadOnly))
            qInfo("%s, what its daemons said:\n%s", qPrintable(m_name), log.readAll().constData());
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }
    void set(const QString& name, const QString& value) { m_environment.insert(name, value); }
    QProcessEnvironment environment() const { return m_environment; }

    // An X server and a session bus, with a test's connection to each.
    bool open()
    {
        const QByteArray display = startXvfb(add("Xvfb", m_environment), QSize(640, 480), startMs);
        if (display.isEmpty())
            return false;
        m_environment.insert("DISPLAY", QString::fromLatin1(display));
        m_x = std::make_unique<XServer>(display);
        if (!m_x->connected())
            return false;

        const QByteArray address = startBus(path("bus"));
        m_environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(address));
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QString::fromLatin1(address), m_name));
        return m_bus->isConnected();
    }

    // A bus of the desktop's own that starts nothing by itself. Each of our
    // services can be started for a caller, and fails at once: the bus writes
    // down who asked.
    QByteArray startBus(const QString& folder)
    {
        QDir().mkpath(folder + "/services");
        for (const QString& service : ourServices)
            writeFile(folder + "/services/" + service + ".service",
                      "[D-BUS Service]\nName=" + service + "\nExec=/bin/false\n");
        writeFile(folder + "/bus.conf",
                  QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                 "<servicedir>%1/services</servicedir><policy context=\"default\">"
                                 "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                                 "</policy></busconfig>\n")
                      .arg(folder));
        QProcess& daemon = start("dbus-daemon", {"--config-file=" + folder + "/bus.conf", "--nofork", "--print-address=1"},
                                 m_environment);
        waitFor([&] { return daemon.canReadLine(); });
        return daemon.readLine().trimmed();
    }

    // A process of the desktop's, set up to run program; not started yet.
    QProcess& add(const QString& program, const QProcessEnvironment& environment)
    {
        auto& process = *m_processes.emplace_back(std::make_unique<QProcess>());
        // A test that crashes takes its desktops along.
        process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process.setProcessEnvironment(environment);
        // The daemons' words are shown only if the test fails; the program's always.
        if (program != path("kavelo"))
            process.setStandardErrorFile(path("log"), QIODevice::Append);
        else
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        return process;
    }
    QProcess& start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        QProcess& process = add(program, environment);
        process.start(program, arguments);
        return process;
    }
    QProcess& startDaemon(const QString& program, const QStringList& arguments = {})
    {
        return start(program, arguments, m_environment);
    }

    // The real program, on its own settings with movie in its list.
    bool startProgram(const QByteArray& movie)
    {
        const QString program = path("kavelo");
        if (!QFile::copy(QStringLiteral(KAVELO_EXECUTABLE), program))
            return false;
        writeFile(path("kavelo.ini"), "[FILE]\nNum=1\nF0=" + QFile::decodeName(movie) + '\n');
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : m_environment.keys())
            environment.insert(name, m_environment.value(name));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        m_program = &start(program, {}, environment);
        return serves(mpris);
    }

    bool serves(const QString& service)
    {
        return waitFor([&] { return bus().interface()->isServiceRegistered(service).value(); });
    }
    QDBusConnection& bus() { return *m_bus; }
    XServer& x() { return *m_x; }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return bus().call(message);
    }
    bool player(const QString& method)
    {
        return call(mpris, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", method).type()
            == QDBusMessage::ReplyMessage;
    }
    QString playbackStatus()
    {
        const QDBusMessage reply = call(mpris, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "Get",
                                        {"org.mpris.MediaPlayer2.Player", "PlaybackStatus"});
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }

    // What a program run on this desktop printed, or "" if it failed.
    QString output(const QString& program, const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_environment);
        tool.start(program, arguments);
        if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    // What the bus was asked to start for the program.
    QStringList startedForTheProgram() const
    {
        QFile log(path("log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QString asker = QStringLiteral("pid=%1 ").arg(m_program->processId());
        QStringList started;
        for (const QString& line : QString::fromUtf8(log.readAll()).split('\n'))
            if (line.contains(QLatin1String("Activating service")) && line.contains(asker))
                started << line;
        return started;
    }

    static bool waitFor(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(startMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(100);
        }
        return true;
    }
    static void writeFile(const QString& name, const QString& contents)
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents.toUtf8()) != contents.toUtf8().size())
            qFatal("cannot write %s", qPrintable(name));
    }

private:
    QString m_name;
    QTemporaryDir m_folder;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    std::vector<std::unique_ptr<QProcess>> m_processes;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<XServer> m_x;
    QProcess* m_program = nullptr;
};

// The X server's own screen saver.
bool xStarts(Desktop& desktop)
{
    xcb_connection_t* x11 = desktop.x().connection();
    // As `xset s 5 0` sets it.
    return !xcb_request_check(x11, xcb_set_screen_saver_checked(x11, 5, 0, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_DEFAULT));
}
bool xSleeps(Desktop& desktop)
{
    return desktop.x().screenSaverOn();
}

bool xscreensaverStarts(Desktop& desktop)
{
    Desktop::writeFile(desktop.path(".xscreensaver"),
                       "timeout: 0:01:00\nlock: False\nmode: blank\ndpmsEnabled: False\nsplash: False\n");
    desktop.startDaemon("xscreensaver", {"-no-splash"});
    return Desktop::waitFor([&] { return !desktop.output("xscreensaver-command", {"-time"}).isEmpty(); });
}
bool xscreensaverSleeps(Desktop& desktop)
{
    const QString time = desktop.output("xscreensaver-command", {"-time"});
    return time.contains(QLatin1String("screen blanked")) || time.contains(QLatin1String("screen locked"));
}

// xscreensaver-systemd serves org.freedesktop.ScreenSaver where it finds logind on a system bus.
bool xscreensaverSystemdStarts(Desktop& desktop)
{
    const QByteArray system = desktop.startBus(desktop.path("system-bus"));
    desktop.set("DBUS_SYSTEM_BUS_ADDRESS", QString::fromLatin1(system));
    desktop.startDaemon("/usr/bin/python3", {"-m", "dbusmock", "--system", "--template", "logind"});
    QDBusConnection systemBus = QDBusConnection::connectToBus(QString::fromLatin1(system), "logind");
    const bool logind =
        Desktop::waitFor([&] { return systemBus.interface()->isServiceRegistered("org.freedesktop.login1").value(); });
    QDBusConnection::disconnectFromBus("logind");
    return logind && xscreensaverStarts(desktop) && desktop.serves("org.freedesktop.ScreenSaver");
}

// mate-session measures idleness; the least delay it takes is a minute.
bool mateSessionStarts(Desktop& desktop)
{
    QDir().mkpath(desktop.path("config/glib-2.0/settings"));
    Desktop::writeFile(desktop.path("config/glib-2.0/settings/keyfile"),
                       "[org/mate/desktop/session]\nidle-delay=1\nrequired-components-list=@as []\n"
                       "default-session=@as []\ngnome-compat-startup=@as []\n\n"
                       "[org/mate/screensaver]\nidle-activation-enabled=true\nlock-enabled=false\nmode='blank-only'\n");
    desktop.set("XDG_CURRENT_DESKTOP", "MATE");
    desktop.startDaemon("mate-session");
    return desktop.serves("org.gnome.SessionManager");
}
bool sessionIdleFree(Desktop& desktop)
{
    const QDBusMessage reply = desktop.call("org.gnome.SessionManager", "/org/gnome/SessionManager",
                                            "org.gnome.SessionManager", "IsInhibited", {8u});
    return !reply.arguments().value(0).toBool();
}

bool mateScreenSaverStarts(Desktop& desktop)
{
    if (!mateSessionStarts(desktop))
        return false;
    desktop.startDaemon("mate-screensaver", {"--no-daemon"});
    return desktop.serves("org.mate.ScreenSaver");
}
bool mateScreenSaverSleeps(Desktop& desktop)
{
    const QDBusMessage reply =
        desktop.call("org.mate.ScreenSaver", "/org/mate/ScreenSaver", "org.mate.ScreenSaver", "GetActive");
    return reply.arguments().value(0).toBool();
}

// Xvfb has no DPMS, which xfce4-power-manager does not survive for long: a
// library of ours, loaded into it alone, answers as a DPMS monitor would.
bool xfcePowerManagerStarts(Desktop& desktop)
{
    desktop.startDaemon(QStringLiteral(XFCONFD));
    if (!desktop.serves("org.xfce.Xfconf"))
        return false;
    QProcessEnvironment environment = desktop.environment();
    environment.insert("LD_PRELOAD", QStringLiteral(DPMS_MONITOR));
    desktop.start("xfce4-power-manager", {"--no-daemon"}, environment);
    return desktop.serves("org.freedesktop.PowerManagement");
}
bool powerManagementFree(Desktop& desktop)
{
    const QDBusMessage reply =
        desktop.call("org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
                     "org.freedesktop.PowerManagement.Inhibit", "HasInhibit");
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().value(0).toBool();
}

struct Row {
    const char* name;
    // What the desktop runs; a row whose programs are missing is skipped.
    QStringList programs;
    bool (*start)(Desktop&);
    // The screen sleeps, or for a manager that does not blank: nothing holds it.
    bool (*sleeps)(Desktop&);
    // Within this an idle screen goes to sleep.
    int delayMs;
};

const Row rows[] = {
    {"X server's own saver", {}, xStarts, xSleeps, 15000},
    {"xscreensaver alone", {"xscreensaver", "xscreensaver-command"}, xscreensaverStarts, xscreensaverSleeps, 80000},
    {"xscreensaver with xscreensaver-systemd", {"xscreensaver", "xscreensaver-command", "/usr/bin/python3"},
     xscreensaverSystemdStarts, xscreensaverSleeps, 80000},
    {"mate-screensaver with mate-session", {"mate-session", "mate-screensaver"}, mateScreenSaverStarts,
     mateScreenSaverSleeps, 90000},
    {"mate-session's idle inhibitors (GNOME, Cinnamon)", {"mate-session"}, mateSessionStarts, sessionIdleFree, 10000},
    {"xfce4-power-manager", {"xfce4-power-manager", XFCONFD}, xfcePowerManagerStarts, powerManagementFree, 10000},
};

struct Running {
    const Row& row;
    std::unique_ptr<Desktop> desktop;
};

// The rows whose screen is not as wanted by the time each row allows.
QStringList notWithin(std::vector<Running>& running, bool asleep, int (*allowedMs)(const Row&))
{
    QElapsedTimer clock;
    clock.start();
    QStringList late;
    std::vector<Running*> waiting;
    for (Running& each : running)
        waiting.push_back(&each);
    while (!waiting.empty()) {
        std::erase_if(waiting, [&](Running* each) {
            if (each->row.sleeps(*each->desktop) == asleep)
                return true;
            if (clock.elapsed() < allowedMs(each->row))
                return false;
            late << QString::fromUtf8(each->row.name);
            return true;
        });
        QTest::qWait(500);
    }
    return late;
}

} // namespace

class TestScreenSaverDesktops : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    QByteArray movie;

private slots:
    void initTestCase()
    {
        // Longer than the wait, the hold and a margin.
        movie = QFile::encodeName(folder.filePath("grey.mpg"));
        QCOMPARE(QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                              "color=c=gray:s=64x48:r=25:d=150", "-c:v", "mpeg1video", "-f", "mpeg",
                                              QFile::decodeName(movie)}),
                 0);
    }

    void moviesHoldEveryDesktopAwake()
    {
        std::vector<Running> running;
        for (const Row& row : rows) {
            const auto missing = std::find_if(row.programs.begin(), row.programs.end(), [](const QString& program) {
                return QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable();
            });
            if (missing != row.programs.end()) {
                qInfo("skipped %s: %s is not installed", row.name, qPrintable(*missing));
                continue;
            }
            auto desktop = std::make_unique<Desktop>(QString::fromUtf8(row.name));
            QVERIFY2(desktop->open(), row.name);
            QVERIFY2(row.start(*desktop), row.name);
            QVERIFY2(desktop->startProgram(movie), row.name);
            running.push_back({row, std::move(desktop)});
        }
        if (running.empty())
            QSKIP("none of the desktops is installed");

        // Idle, with the program open and nothing playing, each goes to sleep.
        const auto delay = [](const Row& row) { return row.delayMs; };
        const auto soon = [](const Row&) { return 10000; };
        QStringList failed = notWithin(running, true, delay);
        QVERIFY2(failed.isEmpty(), qPrintable("awake without a movie: " + failed.join(", ")));

        // Playback started from outside, with no input, wakes it.
        for (Running& each : running)
            QVERIFY2(each.desktop->player("Play"), each.row.name);
        failed = notWithin(running, false, soon);
        QVERIFY2(failed.isEmpty(), qPrintable("not woken by the play: " + failed.join(", ")));

        QDeadlineTimer hold(holdMs);
        while (!hold.hasExpired()) {
            for (Running& each : running)
                QVERIFY2(!each.row.sleeps(*each.desktop), qPrintable(QStringLiteral("%1: asleep after %2 s of the movie")
                                                                         .arg(each.row.name)
                                                                         .arg((holdMs - hold.remainingTime()) / 1000)));
            QTest::qWait(1000);
        }
        for (Running& each : running)
            QVERIFY2(each.desktop->playbackStatus() == "Playing", each.row.name);

        for (Running& each : running)
            QVERIFY2(each.desktop->player("Pause"), each.row.name);
        failed = notWithin(running, true, delay);
        QVERIFY2(failed.isEmpty(), qPrintable("held awake after the pause: " + failed.join(", ")));

        // A service that is not running is not started for the program.
        for (Running& each : running)
            QVERIFY2(each.desktop->startedForTheProgram().isEmpty(),
                     qPrintable(each.desktop->startedForTheProgram().join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestScreenSaverDesktops)
#include "test_screensaver_desktops.moc"
