// SPDX-License-Identifier: GPL-3.0-or-later
#include "Parts.h"
#include "PrivateBus.h"
#include "TestProgram.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QXmlStreamReader>
#include <QtTest>

using namespace kavelo;

namespace {

// Doubles as service name and interface name in freedesktopScreenSaver below.
const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
// playerctl knows a player by what follows org.mpris.MediaPlayer2, hence its -p kavelo below.
const QString mprisName = QStringLiteral("org.mpris.MediaPlayer2.kavelo");

// Three movies of 2 s at 25 frames a second, the middle one with a name no URI keeps as it is.
const QByteArrayList movies{"/m/a.mpg", "/m/動画 #1.mpg", "/m/c.mpg"};

// A program whose list already holds the three movies. Each has 50 frames at 25 a second, so one
// frame lasts 40000 microseconds; the positions expected in the tests follow from that.
struct Session : TestProgram {
    Session()
    {
        for (const QByteArray& path : movies)
            addMovie(path, MediaInfo{QSize(32, 24), 50, 25});
    }
    // Starts an entry as the user does, by selecting it and double-clicking; the double-click acts
    // on the selection, so the order matters.
    void start(int entry)
    {
        select(entry);
        f1.ListBox1DblClick();
    }
    QAction* option(const char* name) { return part(f1, name); }
};

// A bus service that keeps inhibitions, as each desktop names it.
struct InhibitService {
    QString service;
    QString path;
    // Can differ from the service's name: PowerManagement serves its inhibitions under an
    // interface ending in .Inhibit.
    QString interface;
    // What its Inhibit takes.
    QString inhibitSignature;
    // The releasing method's name as this service spells it. D-Bus names are case-sensitive, and
    // GNOME's session manager has Uninhibit where the others have UnInhibit.
    QString uninhibit;
    // It serves SimulateUserActivity.
    bool wakes;
};

const InhibitService freedesktopScreenSaver{screenSaver, "/org/freedesktop/ScreenSaver", screenSaver, "ss", "UnInhibit",
                                            true};

// A stand-in for service (python3-dbusmock) that hands out cookies 1, 2, ...
// after answerDelay seconds and records every call.
class ServiceMock {
public:
    // Starts the mock in a process of its own and teaches it the service's methods. Returns once
    // the service is ready, so a program built afterwards finds it.
    explicit ServiceMock(const InhibitService& service = freedesktopScreenSaver, double answerDelay = 0)
        : m_service(service)
    {
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     {"-m", "dbusmock", "--session", service.service, service.path, service.interface});
        // The methods can be added only once the mock owns its name on the bus; 10 s leaves a slow
        // machine time to start Python.
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(service.service), 10000);
        // The Python code keeps its count on the mock object: the first Inhibit finds no cookies,
        // takes 0 and returns 1, the next returns 2. The sleep comes first, so the cookie goes out
        // only after the delay.
        callMock("AddMethod", {"", "Inhibit", service.inhibitSignature, "u",
                               QStringLiteral("time.sleep(%1)\nself.cookies = getattr(self, 'cookies', 0) + 1\n"
                                              "ret = self.cookies")
                                   .arg(answerDelay)});
        callMock("AddMethod", {"", service.uninhibit, "u", "", ""});
        // Left out for a service that does not have it, so a call there gets an error as its
        // answer.
        if (service.wakes)
            callMock("AddMethod", {"", "SimulateUserActivity", "", "", ""});
    }
    ~ServiceMock()
    {
        // Waits for the process to end, so the service's name is free again before the next test
        // starts a mock under it.
        m_mock.terminate();
        m_mock.waitForFinished();
    }

    // One more method: its name, what it takes and gives in D-Bus signatures, and its Python.
    void addMethod(const QString& name, const QString& takes, const QString& gives, const QString& code)
    {
        callMock("AddMethod", {"", name, takes, gives, code});
    }

    // The arguments of every call of the method so far. The program's calls
    // go out on the same connection before this one, so none is missed.
    QList<QVariantList> calls(const QString& method)
    {
        // The mock logs its calls itself; this fetches the log for one method, as an array of
        // structures with a time and the list of arguments.
        const QDBusMessage reply = callMock("GetMethodCalls", {method});
        QList<QVariantList> calls;
        // Must be const: on a QDBusArgument that is not const, beginStructure picks the overload
        // that writes instead of the one that reads.
        const auto log = reply.arguments().value(0).value<QDBusArgument>();
        log.beginArray();
        while (!log.atEnd()) {
            qulonglong time;
            QVariantList arguments;
            log.beginStructure();
            // The time has to be read to get to the arguments behind it, and is then dropped.
            log >> time >> arguments;
            log.endStructure();
            calls << arguments;
        }
        log.endArray();
        return calls;
    }

private:
    // Calls the mock's control interface, which lies on the same object as the mocked service. The
    // call blocks until the answer comes.
    QDBusMessage callMock(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(m_service.service, m_service.path, "org.freedesktop.DBus.Mock", method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call);
    }
    InhibitService m_service;
    QProcess m_mock;
};

// What playerctl printed, or "failed: ..." when it failed.
QString playerctl(const QStringList& arguments)
{
    QProcess client;
    // The spy may come after the start, since finished is delivered only once events run, in the
    // wait below. If playerctl cannot be started there is no finished at all, and the result is
    // "failed: no end" after 10 s.
    client.start(QStringLiteral("playerctl"), QStringList{"-p", "kavelo"} + arguments);
    // The player answers from this thread: wait with its events going on.
    QSignalSpy finished(&client, &QProcess::finished);
    if (!finished.wait(10000))
        return QStringLiteral("failed: no end");
    if (client.exitCode() != 0)
        return "failed: " + QString::fromUtf8(client.readAllStandardError());
    // Without the closing line break, so a command that prints nothing gives an empty string; the
    // tests take that as success.
    return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
}

// What dbus-send printed for a call to the player's object, or "failed: ..." when it failed.
QString callPlayer(const QString& method, const QStringList& arguments = {})
{
    QProcess client;
    // --print-reply makes dbus-send wait for the answer and end with an error code if the answer
    // is an error.
    client.start(QStringLiteral("dbus-send"), QStringList{"--session", "--print-reply", "--dest=" + mprisName,
                                                          "/org/mpris/MediaPlayer2", method} + arguments);
    QSignalSpy finished(&client, &QProcess::finished);
    if (!finished.wait(10000))
        return QStringLiteral("failed: no end");
    if (client.exitCode() != 0)
        return "failed: " + QString::fromUtf8(client.readAllStandardError());
    return QString::fromUtf8(client.readAllStandardOutput());
}

// Calls a method of the player's root interface as another program would.
bool callRoot(const QString& method)
{
    // True for any answer that is no error; what the method returned is not looked at.
    return !callPlayer("org.mpris.MediaPlayer2." + method).startsWith("failed");
}

// The position playerctl reads, in microseconds.
qint64 positionRead()
{
    bool ok = false;
    const double seconds = playerctl({"position"}).toDouble(&ok);
    // playerctl prints seconds: 0.400000 becomes 400000. Anything that is no number, such as a
    // "failed: ..." text, gives -1, which no real position equals.
    return ok ? qRound64(seconds * 1e6) : -1;
}

// Seeked of the player, as a client on a connection of its own sees it.
class SeekedWatch : public QObject {
    Q_OBJECT

public:
    // The connection has a fixed name, and Qt hands out an existing connection of that name again,
    // so only one watch should live at a time.
    explicit SeekedWatch(const QByteArray& address)
        : m_bus(QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("seeked")))
    {
        // The slot takes a qlonglong because Seeked carries a 64-bit integer; Qt does not deliver
        // a signal to a slot whose types do not fit.
        m_bus.connect(mprisName, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", "Seeked", this,
                      SLOT(seeked(qlonglong)));
    }
    // Gives the connection's name up, so the next test's watch gets a new connection and hears
    // nothing meant for this one.
    ~SeekedWatch() override { QDBusConnection::disconnectFromBus(QStringLiteral("seeked")); }

    // Positions in microseconds, in the order they arrived; the tests also count them to catch a
    // signal sent twice.
    QList<qlonglong> positions;

private slots:
    void seeked(qlonglong position) { positions << position; }

private:
    QDBusConnection m_bus;
};

// PropertiesChanged of the player, as a client on a connection of its own sees them.
class PropertyWatch : public QObject {
    Q_OBJECT

public:
    // Make it before the change to be watched: signals sent earlier are not repeated, and the
    // lists in seen would lack their first values.
    explicit PropertyWatch(const QByteArray& address)
        : m_bus(QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("watch")))
    {
        m_bus.connect(mprisName, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "PropertiesChanged",
                      this, SLOT(changed(QString, QVariantMap, QStringList)));
    }
    ~PropertyWatch() override { QDBusConnection::disconnectFromBus(QStringLiteral("watch")); }

    // Every property's value in the order the signals brought them.
    QMap<QString, QVariantList> seen;

private slots:
    void changed(const QString& interface, const QVariantMap& properties, const QStringList&)
    {
        // The one signal serves all interfaces of the object, so changes of others, such as the
        // root interface, arrive here too and are passed over.
        if (interface != QLatin1String("org.mpris.MediaPlayer2.Player"))
            return;
        // Appends instead of replacing, so a value signalled twice shows up as a second element
        // and fails the comparison.
        for (auto property = properties.begin(); property != properties.end(); ++property)
            seen[property.key()] << property.value();
    }

private:
    QDBusConnection m_bus;
};

// A step the screen-saver test takes on a playing movie.
enum class Step { Pause, End, Hide, Close };

} // namespace

// Needed for addColumn and QFETCH with these types. They stand outside the anonymous namespace
// because the macro specializes a Qt template, which must be done at global scope.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(InhibitService)

class TestDesktop : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> bus;

private slots:
    void initTestCase()
    {
        setUpApplication();
        // Must exist before the first use of QDBusConnection::sessionBus(), which connects once
        // and keeps that connection for the rest of the run.
        bus = std::make_unique<PrivateBus>();
    }

    void screenStaysAwakeWhilePlayingInView_data()
    {
        QTest::addColumn<Step>("step");
        QTest::newRow("pause") << Step::Pause;
        QTest::newRow("end of the list") << Step::End;
        QTest::newRow("video window closed, movie plays on") << Step::Hide;
        QTest::newRow("program closed") << Step::Close;
    }
    // Starts the middle movie, waits for the one inhibition, takes the step and expects that
    // inhibition to be released. With repeat off the list can come to its end.
    void screenStaysAwakeWhilePlayingInView()
    {
        QFETCH(Step, step);
        ServiceMock screen;
        Session program;
        program.option("Rep1")->setChecked(false);
        program.option("Snd1")->setChecked(false);
        program.start(1);

        QTRY_COMPARE(screen.calls("Inhibit").size(), 1);
        const QVariantList inhibit = screen.calls("Inhibit")[0];
        QCOMPARE(inhibit.value(0).toString(), "Kavelo");
        // The wording of the reason is left open, but it must be there.
        QVERIFY(!inhibit.value(1).toString().isEmpty());

        switch (step) {
        case Step::Pause:
            program.f2.Panel1Click();
            break;
        case Step::End:
            // The list goes on to its last movie without letting go, then ends.
            program.engine->pos = 50;
            // Position 50 is the movie's length, so the next poll takes it as ended and goes on
            // from entry 1 to entry 2.
            QTRY_COMPARE(program.core.playback().playIndex(), 2);
            // Leaves time for a release between the movies to reach the mock; without the wait the
            // zero below would prove little.
            QTest::qWait(50);
            QCOMPARE(screen.calls("UnInhibit").size(), 0);
            program.engine->pos = 50;
            // With repeat off nothing follows entry 2, and -1 stands for no entry playing.
            QTRY_COMPARE(program.core.playback().playIndex(), -1);
            break;
        case Step::Hide:
            program.f2.close();
            // Makes sure the release comes from the window being gone and not from a stopped
            // movie.
            QCOMPARE(program.core.player().Mode(), int(MediaPlayer::mpPlaying));
            break;
        case Step::Close:
            program.f1.close();
            break;
        }
        // 1 is the cookie the mock gave out, so the right inhibition is released, and only once.
        // Together with the single Inhibit below this rules out letting go and taking hold again
        // on the way.
        QTRY_COMPARE(screen.calls("UnInhibit"), QList<QVariantList>{{1u}});
        QCOMPARE(screen.calls("Inhibit").size(), 1);
    }

    // Each desktop's service holds the screen while the movie plays in view,
    // and lets go on the pause, also when its answer comes after the pause.
    void everyServiceHoldsTheScreen_data()
    {
        QTest::addColumn<InhibitService>("service");
        QTest::addColumn<bool>("answersLate");
        const InhibitService services[] = {
            freedesktopScreenSaver,
            {"org.mate.ScreenSaver", "/org/mate/ScreenSaver", "org.mate.ScreenSaver", "ss", "UnInhibit", true},
            {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "susu", "Uninhibit",
             false},
            {"org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
             "org.freedesktop.PowerManagement.Inhibit", "ss", "UnInhibit", false},
        };
        for (const InhibitService& service : services) {
            QTest::addRow("%s", qPrintable(service.service)) << service << false;
            QTest::addRow("%s, answer after the pause", qPrintable(service.service)) << service << true;
        }
    }
    void everyServiceHoldsTheScreen()
    {
        QFETCH(InhibitService, service);
        QFETCH(bool, answersLate);
        // 1.5 s is well beyond the two waits of 100 ms below, so the pause is sure to fall before
        // the answer.
        ServiceMock screen(service, answersLate ? 1.5 : 0);
        Session program;
        program.start(1);
        if (answersLate) {
            // The Inhibit goes out, then the pause reaches the desktop while its answer is still on its way.
            QTest::qWait(100);
            // No look at calls() before this: the sleeping mock would answer it only after its
            // delay, and the pause would come too late for this case.
            program.f2.Panel1Click();
            QTest::qWait(100);
        } else {
            QTRY_COMPARE(screen.calls("Inhibit").size(), 1);
            program.f2.Panel1Click();
        }

        // With the late answer the program does not know the cookie yet when the pause comes. It
        // has to release it once the answer arrives, or the screen would be held through the
        // pause.
        QTRY_COMPARE(screen.calls(service.uninhibit), QList<QVariantList>{{1u}});
        const QVariantList inhibit = screen.calls("Inhibit").value(0);
        const bool sessionManager = service.inhibitSignature == "susu";
        // The session manager takes name, window, reason and flags, so the reason is its third
        // argument; for the others it is the second, after the name.
        const QVariant reason = inhibit.value(sessionManager ? 2 : 1);
        QVERIFY(!reason.toString().isEmpty());
        // No X server here, so no window to name; 8 is "idle".
        const QVariantList expected =
            sessionManager ? QVariantList{"kavelo", 0u, reason, 8u} : QVariantList{"Kavelo", reason};
        QCOMPARE(inhibit, expected);
        // The start woke the screen, where the service can.
        QCOMPARE(screen.calls("SimulateUserActivity").size(), service.wakes ? 1 : 0);
        QCOMPARE(screen.calls("Inhibit").size(), 1);
    }

    // GNOME's shell takes no SimulateUserActivity: a movie that starts in
    // view lifts its shield instead, as input would; one unseen does not.
    void gnomeShellIsWokenByAMovieInView()
    {
        ServiceMock shell({"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ss", "UnInhibit", false});
        shell.addMethod("SetActive", "b", "", "");
        // Answers that the shield is up, so there is something to lift.
        shell.addMethod("GetActive", "", "b", "ret = True");
        Session program;
        program.option("Disp1")->setChecked(true);
        program.start(0);
        // Time for a wrong call to arrive; the movie plays with its window hidden, and the shield
        // must stay.
        QTest::qWait(100);
        QCOMPARE(shell.calls("SetActive").size(), 0);

        // Unchecks Disp1 as a click would, which brings the video window up while the movie plays.
        program.option("Disp1")->trigger();
        QTRY_COMPARE(shell.calls("SetActive"), QList<QVariantList>{{false}});
        // The pause lets it sleep; playing again wakes it again.
        program.f2.Panel1Click();
        // Again time for a wrong call: the pause by itself must not touch the shield.
        QTest::qWait(100);
        QCOMPARE(shell.calls("SetActive").size(), 1);
        program.f2.Panel1Click();
        QTRY_COMPARE(shell.calls("SetActive").size(), 2);
    }

    void noInhibitWhilePlayingUnseen()
    {
        ServiceMock screen;
        Session program;
        program.option("Disp1")->setChecked(true);
        program.start(0);
        // The movie does play, so the missing Inhibit below comes from the hidden window.
        QCOMPARE(program.core.player().Mode(), int(MediaPlayer::mpPlaying));
        QTest::qWait(50);
        QCOMPARE(screen.calls("Inhibit").size(), 0);

        // The same movie shown: now it counts.
        program.option("Disp1")->trigger();
        // Showing the window is enough to take hold; the movie is not started anew.
        QVERIFY(program.f2.isVisible());
        QTRY_COMPARE(screen.calls("Inhibit").size(), 1);
    }

    // Each row gives a command, whether the movie is paused first, what playerctl prints, and the
    // state afterwards. Commands that only ask leave the state as it was: mode, entry 1, frame 10,
    // repeat on.
    void playerctlDrivesThePlayer_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("playIndex");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("repeat");

        const int playing = MediaPlayer::mpPlaying;
        const int pausedMode = MediaPlayer::mpPaused;
        const int stopped = MediaPlayer::mpStopped;
        // Entry 1 plays at frame 10 (0.4 s) of 50, repeat on, unless paused says otherwise.
        QTest::newRow("status") << QStringList{"status"} << false << "Playing" << playing << 1 << 10 << true;
        QTest::newRow("status paused") << QStringList{"status"} << true << "Paused" << pausedMode << 1 << 10 << true;
        QTest::newRow("title") << QStringList{"metadata", "xesam:title"} << false << "動画 #1.mpg" << playing << 1
                               << 10 << true;
        // The path in UTF-8 with each byte outside the plain characters encoded. The space and the
        // # must be too, as a bare # would cut the address short.
        QTest::newRow("url") << QStringList{"metadata", "xesam:url"} << false
                             << "file:///m/%E5%8B%95%E7%94%BB%20%231.mpg" << playing << 1 << 10 << true;
        // 50 frames at 25 a second are 2 s, given in microseconds.
        QTest::newRow("length") << QStringList{"metadata", "mpris:length"} << false << "2000000" << playing << 1 << 10
                                << true;
        QTest::newRow("position") << QStringList{"position"} << true << "0.400000" << pausedMode << 1 << 10 << true;
        QTest::newRow("play-pause") << QStringList{"play-pause"} << false << "" << pausedMode << 1 << 10 << true;
        QTest::newRow("play-pause paused") << QStringList{"play-pause"} << true << "" << playing << 1 << 10 << true;
        QTest::newRow("pause") << QStringList{"pause"} << false << "" << pausedMode << 1 << 10 << true;
        QTest::newRow("play") << QStringList{"play"} << true << "" << playing << 1 << 10 << true;
        // Stopping goes back to frame 0 but keeps entry 1 open.
        QTest::newRow("stop") << QStringList{"stop"} << false << "" << stopped << 1 << 0 << true;
        QTest::newRow("next") << QStringList{"next"} << false << "" << playing << 2 << 0 << true;
        QTest::newRow("previous") << QStringList{"previous"} << false << "" << playing << 0 << 0 << true;
        // 1.2 s times 25 is frame 30. The movie was paused, and setting the position makes it
        // play.
        QTest::newRow("set position") << QStringList{"position", "1.2"} << true << "" << playing << 1 << 30 << true;
        // 0.2 s are 5 frames, so frame 10 becomes 5.
        QTest::newRow("seek back") << QStringList{"position", "0.2-"} << false << "" << playing << 1 << 5 << true;
        // 9 s would lead far beyond the end; the seek stops at 49, the last of the 50 frames, and
        // does not go on to the next movie.
        QTest::newRow("seek past the end") << QStringList{"position", "9+"} << false << "" << playing << 1 << 49
                                           << true;
        QTest::newRow("loop") << QStringList{"loop"} << false << "Playlist" << playing << 1 << 10 << true;
        // Loop status and the Rep1 option are one setting: None unchecks it, and with it checked
        // the row above reads Playlist.
        QTest::newRow("loop none") << QStringList{"loop", "None"} << false << "" << playing << 1 << 10 << false;
    }
    void playerctlDrivesThePlayer()
    {
        QFETCH(QStringList, command);
        QFETCH(bool, paused);
        QFETCH(QString, output);
        QFETCH(int, mode);
        QFETCH(int, playIndex);
        QFETCH(int, position);
        QFETCH(bool, repeat);

        Session program;
        program.start(1);
        program.engine->advance(10);
        if (paused)
            program.f2.Panel1Click();

        // An empty expected output also catches a failure, which playerctl() would return as text.
        QCOMPARE(playerctl(command), output);
        QTRY_COMPARE(program.core.player().Mode(), mode);
        QCOMPARE(program.core.playback().playIndex(), playIndex);
        // The index alone could move without the movie; this asks that the file really open
        // belongs to it.
        QCOMPARE(program.core.player().FileName(), movies[playIndex]);
        QCOMPARE(program.core.player().Position(), position);
        QCOMPARE(program.option("Rep1")->isChecked(), repeat);
        QVERIFY(program.boxes.errors.isEmpty());
    }

    void playStartsAnEntryWhenNothingIsOpen_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("started");
        QTest::newRow("none selected: the first") << -1 << 0;
        QTest::newRow("the selected one") << 2 << 2;
    }
    void playStartsAnEntryWhenNothingIsOpen()
    {
        QFETCH(int, selected);
        QFETCH(int, started);
        Session program;
        // -1 leaves nothing selected, and play then falls back to entry 0.
        program.select(selected);
        QCOMPARE(playerctl({"play"}), QString());
        QCOMPARE(program.core.playback().playIndex(), started);
        QCOMPARE(program.core.player().FileName(), movies[started]);
        QCOMPARE(program.core.player().Mode(), int(MediaPlayer::mpPlaying));
    }

    void raiseShowsTheListAndQuitEndsTheProgram()
    {
        Session program;
        // The list starts hidden, so the first Raise has something to do.
        QVERIFY(!program.f1.isVisible());
        QVERIFY(callRoot("Raise"));
        QVERIFY(program.f1.isVisible());
        // A shown list stays shown, where the icon's click would hide it.
        QVERIFY(callRoot("Raise"));
        QVERIFY(program.f1.isVisible());

        QVERIFY(callRoot("Quit"));
        QVERIFY(!program.f1.isVisible());
        // Quit goes the way of a normal exit: the settings are written before the program ends.
        QVERIFY(QFile::exists(program.folder.filePath("kavelo.ini")));
        QVERIFY(program.boxes.errors.isEmpty());
    }

    void listEndsNextAndPreviousUnlessRepeating()
    {
        Session program;
        program.option("Rep1")->setChecked(false);
        program.start(2);
        // The output is not compared, as playerctl may report that it cannot go on; what counts is
        // that the last entry stays.
        playerctl({"next"});
        QCOMPARE(program.core.playback().playIndex(), 2);
        program.option("Rep1")->setChecked(true);
        QCOMPARE(playerctl({"next"}), QString());
        // With repeat on, next wraps from entry 2 to entry 0, and previous further down from 0 to
        // 2.
        QCOMPARE(program.core.playback().playIndex(), 0);
        QCOMPARE(program.core.player().FileName(), movies[0]);

        program.option("Rep1")->setChecked(false);
        playerctl({"previous"});
        QCOMPARE(program.core.playback().playIndex(), 0);
        program.option("Rep1")->setChecked(true);
        QCOMPARE(playerctl({"previous"}), QString());
        QCOMPARE(program.core.playback().playIndex(), 2);
        QCOMPARE(program.core.player().FileName(), movies[2]);
    }

    void changesReachTheDesktop()
    {
        Session program;
        PropertyWatch watch(bus->address);
        program.option("Rep1")->setChecked(false);
        program.start(2);
        QTRY_COMPARE(watch.seen.value("PlaybackStatus"), QVariantList{"Playing"});
        // Entry 2 is the last and repeat is off, so nothing comes next. Turning repeat on below
        // makes this true while the movie stays the same.
        QCOMPARE(watch.seen.value("CanGoNext"), QVariantList{false});
        const QVariantMap metadata = qdbus_cast<QVariantMap>(watch.seen.value("Metadata").value(0));
        QCOMPARE(metadata.value("xesam:title").toString(), "c.mpg");

        program.f2.Panel1Click();
        QTRY_COMPARE(watch.seen.value("PlaybackStatus"), (QVariantList{"Playing", "Paused"}));
        program.option("Rep1")->setChecked(true);
        QTRY_COMPARE(watch.seen.value("CanGoNext"), (QVariantList{false, true}));
        QCOMPARE(watch.seen.value("LoopStatus"), (QVariantList{"None", "Playlist"}));
        // One value only: entries stand before this one, so repeat makes no difference to going
        // back.
        QCOMPARE(watch.seen.value("CanGoPrevious"), QVariantList{true});
        program.f1.DelAll1Click();
        // An empty list leaves nowhere to go in either direction. The paused movie is not
        // affected, so the counts at the end expect no new Metadata or PlaybackStatus.
        QTRY_COMPARE(watch.seen.value("CanGoNext"), (QVariantList{false, true, false}));
        QCOMPARE(watch.seen.value("CanGoPrevious"), (QVariantList{true, false}));
        // A poll sends nothing that has not changed.
        QTest::qWait(1100);
        QCOMPARE(watch.seen.value("Metadata").size(), 1);
        QCOMPARE(watch.seen.value("PlaybackStatus").size(), 2);
    }

    // Whatever makes the position jump, clients that follow it through Seeked learn the new one.
    void everyJumpIsSeeked_data()
    {
        QTest::addColumn<QString>("jump");
        QTest::addColumn<int>("position"); // frames at 25 a second; the movie stood at 10
        QTest::newRow("scrub released") << "scrub" << 40;
        QTest::newRow("double-click restart") << "double-click" << 0;
        QTest::newRow("Home") << "Home" << 0;
        QTest::newRow("Left") << "Left" << 9;
        QTest::newRow("Right") << "Right" << 11;
        QTest::newRow("playerctl seek") << "seek" << 15;
        QTest::newRow("playerctl set position") << "set position" << 30;
        QTest::newRow("playerctl stop") << "stop" << 0;
    }
    // Takes each way to jump from frame 10 of entry 1 and expects one Seeked with the new
    // position.
    void everyJumpIsSeeked()
    {
        QFETCH(QString, jump);
        QFETCH(int, position);
        Session program;
        SeekedWatch watch(bus->address);
        program.start(1);
        program.engine->advance(10);
        if (jump == "scrub") {
            program.f2.Panel1MouseDown(Qt::RightButton, 100);
            // Each pixel of the drag is worth 3 frames here: 10 to the right lead from frame 10 to
            // 40. The jump happens when the button is released.
            program.f2.Panel1MouseMove(110);
            program.f2.Panel1MouseUp(Qt::RightButton);
        } else if (jump == "double-click") {
            program.f2.Panel1DblClick();
        } else if (jump == "seek") {
            // 0.2 s forward are 5 frames, from 10 to 15.
            QCOMPARE(playerctl({"position", "0.2+"}), QString());
        } else if (jump == "set position") {
            QCOMPARE(playerctl({"position", "1.2"}), QString());
        } else if (jump == "stop") {
            QCOMPARE(playerctl({"stop"}), QString());
        } else {
            QTest::keyClick(&program.f2, jump == "Home" ? Qt::Key_Home : jump == "Left" ? Qt::Key_Left : Qt::Key_Right);
        }
        QTRY_COMPARE(watch.positions.size(), 1);
        // A frame lasts 40000 microseconds, so frame 40 must be signalled as 1600000.
        QCOMPARE(watch.positions[0], position * 40000);
        // What a client reads must match what was signalled, to within one frame.
        QVERIFY(qAbs(positionRead() - watch.positions[0]) <= 40000);
        // Catches a second signal for the same jump, which would arrive after the first.
        QTest::qWait(50);
        QCOMPARE(watch.positions.size(), 1);
    }

    // During a scrub the position clients read is the frame the window shows; the movie stays where it was.
    void positionFollowsTheScrub()
    {
        Session program;
        SeekedWatch watch(bus->address);
        program.start(1);
        program.engine->advance(10);
        program.f2.Panel1MouseDown(Qt::RightButton, 100);
        program.f2.Panel1MouseMove(105);
        // 5 pixels at 3 frames each, added to frame 10.
        QCOMPARE(program.f2.drag().DragPos, 25);
        QCOMPARE(positionRead(), 25 * 40000);
        QVERIFY(program.f2.windowTitle().endsWith("[25/50]"));
        program.f2.Panel1MouseMove(90);
        // 10 pixels to the left of the start would give 10 - 30 = -20; the position is held at 0.
        QCOMPARE(positionRead(), 0);
        QCOMPARE(program.core.player().Position(), 10);
        // The button is still down, so no jump has taken place and clients must not be told of
        // one.
        QVERIFY(watch.positions.isEmpty());
    }

    // Volume is set, read back and signalled; it holds for the next movie too, within 0 and 1.
    void volumeThroughPlayerctl()
    {
        Session program;
        PropertyWatch watch(bus->address);
        program.start(1);
        QCOMPARE(playerctl({"volume"}), "1.000000");
        QCOMPARE(playerctl({"volume", "0.5"}), QString());
        QCOMPARE(program.engine->volume, 0.5);
        QCOMPARE(playerctl({"volume"}), "0.500000");
        QTRY_COMPARE(watch.seen.value("Volume"), (QVariantList{1.0, 0.5}));

        QCOMPARE(playerctl({"next"}), QString());
        QCOMPARE(program.core.playback().playIndex(), 2);
        // A value the program itself does not set: finding 0.5 after the start shows that the
        // volume was handed to the engine again for the new movie.
        program.engine->volume = -1;
        program.start(0);
        QCOMPARE(program.engine->volume, 0.5);

        QCOMPARE(playerctl({"volume", "1.5"}), QString());
        // 1.5 is cut to 1. The cut value is also the one signalled, as the list of values below
        // shows.
        QCOMPARE(program.engine->volume, 1.0);
        QCOMPARE(playerctl({"volume", "0.2-"}), QString());
        QCOMPARE(playerctl({"volume"}), "0.800000");
        // Neither the next movie nor the restart adds a value, since the volume did not change
        // there.
        QTRY_COMPARE(watch.seen.value("Volume"), (QVariantList{1.0, 0.5, 1.0, 0.8}));
        QVERIFY(program.boxes.errors.isEmpty());
    }

    // What tools read of the player's description: which properties signal, which may be set.
    void descriptionAsToolsReadIt()
    {
        Session program;
        program.start(1);
        const QString description = callPlayer("org.freedesktop.DBus.Introspectable.Introspect");
        // dbus-send prints a header and quotes around the XML, so only the part from the first <
        // to the last > is parsed.
        QXmlStreamReader xml(description.mid(description.indexOf('<'), description.lastIndexOf('>') + 1 - description.indexOf('<')));
        QMap<QString, QString> access;
        QMap<QString, QString> signalled;
        bool inPlayer = false;
        QString property;
        while (!xml.atEnd()) {
            // The reader walks the elements in order: an interface sets inPlayer, a property is
            // remembered by name, and an annotation is counted for the property read last.
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto attributes = xml.attributes();
            if (xml.name() == QLatin1String("interface"))
                inPlayer = attributes.value("name") == QLatin1String("org.mpris.MediaPlayer2.Player");
            else if (inPlayer && xml.name() == QLatin1String("property"))
                access[property = attributes.value("name").toString()] = attributes.value("access").toString();
            else if (inPlayer && xml.name() == QLatin1String("annotation")
                     && attributes.value("name") == QLatin1String("org.freedesktop.DBus.Property.EmitsChangedSignal"))
                signalled[property] = attributes.value("value").toString();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // The position moves on all the time while a movie plays, so clients work it out
        // themselves and learn of jumps through Seeked.
        QCOMPARE(signalled.value("Position"), "false");
        QCOMPARE(signalled.value("CanControl"), "false");
        for (const char* name : {"PlaybackStatus", "Metadata", "Volume", "CanGoNext", "CanSeek", "Rate"})
            QCOMPARE(signalled.value(name), "true");
        QCOMPARE(access.value("Volume"), "readwrite");
        QCOMPARE(access.value("Rate"), "readwrite");
        QCOMPARE(access.value("Position"), "read");
        // Both maps keep their keys sorted, so this holds only if each property found says whether
        // it signals.
        QCOMPARE(signalled.keys(), access.keys());

        // Another rate is not an error, and changes nothing.
        const QString properties = QStringLiteral("org.freedesktop.DBus.Properties.");
        QVERIFY(!callPlayer(properties + "Set", {"string:org.mpris.MediaPlayer2.Player", "string:Rate", "variant:double:2"})
                     .startsWith("failed"));
        // The Set was taken without an error, yet the rate still reads 1.
        QVERIFY(callPlayer(properties + "Get", {"string:org.mpris.MediaPlayer2.Player", "string:Rate"}).contains("double 1"));
        QCOMPARE(program.core.player().Mode(), int(MediaPlayer::mpPlaying));
    }

    void aSecondCopyTakesANameOfItsOwn()
    {
        // Plays the part of a copy already running: a separate connection that owns the name
        // before the Session asks for it.
        QDBusConnection first = QDBusConnection::connectToBus(QString::fromLatin1(bus->address), "first copy");
        QVERIFY(first.registerService(mprisName));
        {
            Session program;
            const QString list = playerctl({"-l"});
            // The second copy adds its process id to the name, which keeps it apart from further
            // copies too; playerctl lists names without their common beginning.
            const QString instance = QStringLiteral("kavelo.instance%1").arg(QCoreApplication::applicationPid());
            QVERIFY2(list.split('\n').contains(instance), qPrintable(list));
        }
        QDBusConnection::disconnectFromBus("first copy");
    }

    void mediaKeys_data()
    {
        QTest::addColumn<bool>("onList");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("playIndex");

        const int playing = MediaPlayer::mpPlaying;
        const int pausedMode = MediaPlayer::mpPaused;
        // Each key is tried on both windows, as either may have the focus when it is pressed.
        for (const bool onList : {false, true}) {
            const char* window = onList ? "list: " : "video: ";
            // Gives back the row with its first column filled, so the lines below go on with key,
            // paused, mode and playIndex in the order of the columns.
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s%s", window, name) << onList;
            };
            row("play-pause") << int(Qt::Key_MediaTogglePlayPause) << false << pausedMode << 1;
            // The play key works as a toggle and pauses a playing movie; the pause key, two rows
            // on, leaves a paused one paused.
            row("play key, playing") << int(Qt::Key_MediaPlay) << false << pausedMode << 1;
            row("play key, paused") << int(Qt::Key_MediaPlay) << true << playing << 1;
            row("pause") << int(Qt::Key_MediaPause) << false << pausedMode << 1;
            row("pause, paused") << int(Qt::Key_MediaPause) << true << pausedMode << 1;
            row("stop") << int(Qt::Key_MediaStop) << false << int(MediaPlayer::mpStopped) << 1;
            row("next") << int(Qt::Key_MediaNext) << false << playing << 2;
            // Going to another entry starts it, even from a pause.
            row("previous") << int(Qt::Key_MediaPrevious) << true << playing << 0;
        }
    }
    void mediaKeys()
    {
        QFETCH(bool, onList);
        QFETCH(int, key);
        QFETCH(bool, paused);
        QFETCH(int, mode);
        QFETCH(int, playIndex);

        Session program;
        program.start(1);
        if (paused)
            program.f2.Panel1Click();
        // Media keys carry no text, which keyClick cannot send.
        QTest::sendKeyEvent(QTest::Click, onList ? static_cast<QWidget*>(program.listBox()) : &program.f2, Qt::Key(key),
                            QString(), Qt::NoModifier);
        QCOMPARE(program.core.player().Mode(), mode);
        QCOMPARE(program.core.playback().playIndex(), playIndex);
        QCOMPARE(program.core.player().FileName(), movies[playIndex]);
    }
};

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
