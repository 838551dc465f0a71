// SPDX-License-Identifier: GPL-3.0-or-later
// Full screen as a hand asks for it: the program itself, on a 1280x720 X
// server of the test's own, under openbox and with no window manager, at
// scale 1 and 1.5, driven by real keys and pointer motion (xdotool). The
// frame comes back to the pixel, the picture is whole, the list moves on in
// full screen, the settings keep the place from before, and the pointer
// keeps out of a playing picture.
#include "ByteFiles.h"
#include "Clips.h"
#include "ManagedServer.h"
#include "ProgramCopy.h"
#include "XInput.h"

#include <QRegularExpression>
#include <QSettings>
#include <QtTest>
#include <algorithm>
#include <xcb/xfixes.h>

using namespace kavelo;

namespace {

constexpr int timeoutMs = 20000;
constexpr QRect screen(0, 0, 1280, 720);
// 4:3 on a 16:9 screen: full screen has black bars beside the picture.
constexpr QSize movie(640, 480);

// Whether the pointer shows anything where it is, as the X server draws it now.
bool pointerShows(ManagedServer& x)
{
    xcb_connection_t* c = x.connection();
    free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    xcb_xfixes_get_cursor_image_reply_t* image = xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    bool shows = false;
    if (image) {
        const quint32* pixels = xcb_xfixes_get_cursor_image_cursor_image(image);
        shows = std::any_of(pixels, pixels + image->width * image->height, [](quint32 argb) { return argb >> 24 != 0; });
    }
    free(image);
    return shows;
}

// The position in a progress caption "name [position/length]"; -1 in any other.
int shownPosition(const QString& caption)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(R"(\[(\d+)/\d+\]$)")).match(caption);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString describe(QRect r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The program running on a desktop of the test's own, and what a hand does to it.
class RunningPlayer {
public:
    RunningPlayer(ManagedDesktop& desktop, bool managed) : m_desktop(desktop), m_x(desktop.x()), m_managed(managed) {}

    bool start(const QByteArray& settings, double scale)
    {
        QProcessEnvironment environment = m_desktop.environment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        return m_process.start(settings, environment);
    }
    ProgramCopy& process() { return m_process; }

    // The shown window whose caption satisfies test; 0 while there is none.
    template <class Test>
    xcb_window_t shown(Test test)
    {
        const qint64 pid = m_process.processId();
        for (const xcb_window_t window : m_managed ? m_x.windowsOf(pid) : m_x.topLevelsOf(pid))
            if (m_x.mapped(window) && test(m_x.title(window)))
                return window;
        return 0;
    }
    xcb_window_t listWindow() { return shown([](const QString& title) { return title == u"Kavelo"; }); }
    xcb_window_t videoWindow() { return shown([](const QString& title) { return title.contains(u".mpg"); }); }

    // Keys typed into window, as a hand gives it the keyboard first.
    bool type(xcb_window_t window, const QStringList& keys)
    {
        const QString focus = m_managed ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus");
        return xdotool(QStringList{focus, "--sync", QString::number(window), "key", "--delay", "100"} + keys, m_desktop.display());
    }
    bool hand(const QStringList& arguments) { return xdotool(arguments, m_desktop.display()); }

    // The frame once it has stood still as wanted; null if it never did.
    QRect settledAt(xcb_window_t window, QRect wanted)
    {
        return settledFrame(m_x, window, [wanted](QRect now) { return now == wanted; });
    }

private:
    ManagedDesktop& m_desktop;
    ManagedServer& m_x;
    const bool m_managed;
    ProgramCopy m_process;
};

} // namespace

class TestFullScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_clips;
    QString m_first, m_next;

private slots:
    void initTestCase()
    {
        // The first is short, so the list moves on while full screen; the next one lasts the rest.
        m_first = stripedClip(m_clips, movie, 6);
        m_next = m_clips.filePath(QStringLiteral("next.mpg"));
        QVERIFY(!m_first.isEmpty());
        QVERIFY(QFile::rename(stripedClip(m_clips, movie, 60), m_next));
    }

    void keysMouseAndPlaces_data()
    {
        QTest::addColumn<bool>("managed");
        QTest::addColumn<double>("scale");
        QTest::newRow("openbox") << true << 1.0;
        QTest::newRow("openbox, scale 1.5") << true << 1.5;
        QTest::newRow("no window manager") << false << 1.0;
        QTest::newRow("no window manager, scale 1.5") << false << 1.5;
    }
    void keysMouseAndPlaces()
    {
        QFETCH(bool, managed);
        QFETCH(double, scale);
        ManagedDesktop desktop(screen.size(), timeoutMs, managed ? ManagedDesktop::Openbox : ManagedDesktop::None);
        QVERIFY(desktop.ready());
        ManagedServer& x = desktop.x();

        const QByteArray settings("[SYSTEM]\nX2=100\nY2=80\nNext=1\nRep=0\nSnd=0\n[FILE]\nNum=2\nF0=" + QFile::encodeName(m_first) +
                                  "\nF1=" + QFile::encodeName(m_next) + '\n');
        RunningPlayer kavelo(desktop, managed);
        QVERIFY(kavelo.start(settings, scale));
        xcb_window_t list = 0, video = 0;
        QTRY_VERIFY_WITH_TIMEOUT((list = kavelo.listWindow()) != 0, timeoutMs);
        // Down selects the first entry (none is current before), Space starts it.
        QVERIFY(kavelo.type(list, {"Down", "space"}));
        QTRY_VERIFY_WITH_TIMEOUT((video = kavelo.videoWindow()) != 0, timeoutMs);
        const QRect windowed = settledFrame(x, video, [](QRect) { return true; });
        QVERIFY(!windowed.isNull());
        QString faults;

        // F11 on a movie that plays: the whole screen, the whole picture.
        QVERIFY(kavelo.type(video, {"F11"}));
        QVERIFY2(!kavelo.settledAt(video, screen).isNull(), qPrintable(describe(x.frame(video))));
        QVERIFY(!managed || x.hasState(video, "_NET_WM_STATE_FULLSCREEN"));
        QVERIFY2(!x.title(video).contains(u"next.mpg"), "the next movie came before full screen");
        QTRY_VERIFY2_WITH_TIMEOUT((faults = wholePictureFaults(x.screenImage(screen), movie)).isEmpty(), qPrintable(faults), 5000);

        // The list moves on, and the window stays full screen.
        QTRY_VERIFY_WITH_TIMEOUT(x.title(video).contains(u"next.mpg"), timeoutMs);
        QCOMPARE(settledFrame(x, video, [](QRect) { return true; }), screen);
        QTRY_VERIFY2_WITH_TIMEOUT((faults = wholePictureFaults(x.screenImage(screen), movie)).isEmpty(), qPrintable(faults), 5000);

        // The pointer over the picture: hidden once the hand has left it alone, back at the next motion.
        QVERIFY(kavelo.hand({"mousemove", "200", "200", "mousemove", "640", "360"}));
        QElapsedTimer still;
        still.start();
        QTRY_VERIFY_WITH_TIMEOUT(pointerShows(x), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!pointerShows(x), 5000);
        QVERIFY2(still.elapsed() >= 1500, qPrintable(QString::number(still.elapsed())));
        QVERIFY(kavelo.hand({"mousemove_relative", "4", "0"}));
        QTRY_VERIFY_WITH_TIMEOUT(pointerShows(x), 3000);

        // A click on the picture with the pointer hidden pauses as ever, and the pointer stays.
        QTRY_VERIFY_WITH_TIMEOUT(!pointerShows(x), 5000);
        QVERIFY(kavelo.hand({"click", "1"}));
        QTRY_VERIFY_WITH_TIMEOUT(pointerShows(x), 3000);
        // A poll may just have written the caption as the click came.
        QTest::qWait(1200);
        const int pausedAt = shownPosition(x.title(video));
        QTest::qWait(2500);
        QCOMPARE(shownPosition(x.title(video)), pausedAt);
        QVERIFY(pointerShows(x));
        QVERIFY(kavelo.hand({"click", "1"}));
        QTRY_VERIFY_WITH_TIMEOUT(shownPosition(x.title(video)) > pausedAt, 5000);

        // Esc brings back the frame from before, to the pixel, a movie later.
        QVERIFY(kavelo.type(video, {"Escape"}));
        QVERIFY2(!kavelo.settledAt(video, windowed).isNull(),
                 qPrintable(describe(x.frame(video)) + QStringLiteral(", was ") + describe(windowed)));
        QVERIFY(!x.hasState(video, "_NET_WM_STATE_FULLSCREEN"));
        // f in, F out.
        QVERIFY(kavelo.type(video, {"f"}));
        QVERIFY2(!kavelo.settledAt(video, screen).isNull(), qPrintable(describe(x.frame(video))));
        QVERIFY(kavelo.type(video, {"shift+f"}));
        QVERIFY2(!kavelo.settledAt(video, windowed).isNull(), qPrintable(describe(x.frame(video))));

        // Closed while full screen, the window hides; started again, it shows as it was before.
        QVERIFY(kavelo.type(video, {"F11"}));
        QVERIFY2(!kavelo.settledAt(video, screen).isNull(), qPrintable(describe(x.frame(video))));
        x.askToClose(video);
        QTRY_COMPARE_WITH_TIMEOUT(kavelo.videoWindow(), xcb_window_t(0), timeoutMs);
        QVERIFY(kavelo.type(list, {"Return"}));
        QTRY_VERIFY_WITH_TIMEOUT((video = kavelo.videoWindow()) != 0, timeoutMs);
        QVERIFY2(!kavelo.settledAt(video, windowed).isNull(), qPrintable(describe(x.frame(video))));

        // The program closed while full screen keeps the place from before.
        QVERIFY(kavelo.type(video, {"F11"}));
        QVERIFY2(!kavelo.settledAt(video, screen).isNull(), qPrintable(describe(x.frame(video))));
        if (managed)
            x.ask(list, "_NET_CLOSE_WINDOW", {0, 2});
        else
            x.askToClose(list);
        QVERIFY(kavelo.process().waitForFinished(timeoutMs));
        QCOMPARE(kavelo.process().exitCode(), 0);
        QSettings saved(kavelo.process().settingsPath(), QSettings::IniFormat);
        const QPoint stored(saved.value("SYSTEM/X2").toInt(), saved.value("SYSTEM/Y2").toInt());
        QVERIFY2((stored * scale - windowed.topLeft()).manhattanLength() <= (scale == 1.0 ? 0 : 2),
                 qPrintable(QStringLiteral("saved %1,%2 for %3").arg(stored.x()).arg(stored.y()).arg(describe(windowed))));
    }
};

QTEST_GUILESS_MAIN(TestFullScreen)
#include "test_fullscreen.moc"
