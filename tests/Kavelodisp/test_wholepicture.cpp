// SPDX-License-Identifier: GPL-3.0-or-later
// The whole picture on the screens people have: the program itself under a
// real window manager (openbox, on an X server of the test's own for each
// case) plays a clip with coloured strips along its right and bottom edges,
// and a screenshot of the video window tells the whole picture from a
// cropped one. The window manager resizes, maximizes and makes it full
// screen as a user asks it to, and such a window stays so when the list
// moves on to the next movie.
#include "ByteFiles.h"
#include "Clips.h"
#include "ManagedServer.h"
#include "ProgramCopy.h"
#include "XInput.h"

#include <QSettings>
#include <QtTest>
#include <cmath>

using namespace kavelo;

namespace {

constexpr int timeoutMs = 20000;

QString describe(QRect r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestWholePicture : public QObject {
    Q_OBJECT

    QTemporaryDir m_clips;

private slots:
    void wholePictureOnEveryScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("movie");
        QTest::addColumn<QPoint>("saved");
        // What the user has the window manager do: "" nothing, "WxH" a resize, "maximized" or "fullscreen".
        QTest::addColumn<QString>("change");
        // The list then moves on to a second movie.
        QTest::addColumn<bool>("thenNext");
        const QSize laptop(1280, 720), monitor(1600, 1200);
        QTest::newRow("1080p on a 1280x720 screen") << laptop << 1.0 << QSize(1920, 1080) << QPoint(0, 0) << QString() << false;
        QTest::newRow("1080p on a 1080p screen at scale 1.5") << QSize(1920, 1080) << 1.5 << QSize(1920, 1080) << QPoint(40, 40) << QString() << false;
        QTest::newRow("resized smaller than the movie") << monitor << 1.0 << QSize(640, 360) << QPoint(100, 100) << QStringLiteral("400x400") << false;
        QTest::newRow("resized wider than the movie") << monitor << 1.0 << QSize(640, 360) << QPoint(100, 100) << QStringLiteral("1200x500") << false;
        QTest::newRow("maximized") << monitor << 1.0 << QSize(640, 360) << QPoint(100, 100) << QStringLiteral("maximized") << false;
        QTest::newRow("full screen") << laptop << 1.0 << QSize(640, 360) << QPoint(100, 100) << QStringLiteral("fullscreen") << false;
        QTest::newRow("scale 1") << monitor << 1.0 << QSize(320, 240) << QPoint(50, 60) << QString() << false;
        QTest::newRow("scale 1.5") << monitor << 1.5 << QSize(320, 240) << QPoint(50, 60) << QString() << false;
        QTest::newRow("scale 2") << monitor << 2.0 << QSize(320, 240) << QPoint(50, 60) << QString() << false;
        QTest::newRow("maximized, then the next movie") << monitor << 1.0 << QSize(640, 360) << QPoint(100, 100)
                                                        << QStringLiteral("maximized") << true;
        QTest::newRow("full screen, then the next movie") << laptop << 1.0 << QSize(640, 360) << QPoint(100, 100)
                                                          << QStringLiteral("fullscreen") << true;
        QTest::newRow("saved near the right edge") << laptop << 1.0 << QSize(320, 240) << QPoint(1100, 200) << QString() << false;
        QTest::newRow("saved near the bottom right corner, scale 2") << monitor << 2.0 << QSize(320, 240) << QPoint(700, 500) << QString() << false;
    }
    void wholePictureOnEveryScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(double, scale);
        QFETCH(QSize, movie);
        QFETCH(QPoint, saved);
        QFETCH(QString, change);
        QFETCH(bool, thenNext);
        const QString clip = stripedClip(m_clips, movie);
        QVERIFY(!clip.isEmpty());
        const QString next = m_clips.filePath(QStringLiteral("next.mpg"));
        QVERIFY(!thenNext || QFile::exists(next) || QFile::copy(clip, next));
        ManagedDesktop desktop(screen, timeoutMs);
        QVERIFY(desktop.ready());
        ManagedServer& x = desktop.x();
        // Qt rounds a scaled frame's margins to logical pixels.
        const int slack = scale == 1.0 ? 0 : 2;

        const QByteArray list = thenNext ? "Next=1\nRep=0\n[FILE]\nNum=2\nF0=" + QFile::encodeName(clip) + "\nF1=" + QFile::encodeName(next)
                                         : "Next=0\nRep=0\n[FILE]\nNum=1\nF0=" + QFile::encodeName(clip);
        ProgramCopy kavelo;
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        QVERIFY(kavelo.start("[SYSTEM]\nX2=" + QByteArray::number(saved.x()) + "\nY2=" + QByteArray::number(saved.y()) + '\n' + list + '\n',
                             environment));
        xcb_window_t listWindow = 0;
        QTRY_VERIFY_WITH_TIMEOUT((listWindow = x.windowOf(kavelo.processId())) != 0, timeoutMs);
        // Down selects the first entry (none is current before), Space starts it.
        QVERIFY(xdotool({"windowactivate", "--sync", QString::number(listWindow), "key", "--delay", "100", "Down", "space"},
                        desktop.display()));
        xcb_window_t video = 0;
        QTRY_VERIFY_WITH_TIMEOUT((video = x.windowsOf(kavelo.processId()).value(1)) != 0, timeoutMs);
        QRect frame = settledFrame(x, video, [](QRect) { return true; });
        const QRect screenArea(QPoint(0, 0), screen);

        if (change.isEmpty()) {
            // The movie's size in logical pixels where its frame fits, else the largest of its shape that does.
            const QSize natural(qRound(movie.width() * scale), qRound(movie.height() * scale));
            const QSize client = x.client(video).size();
            const QSize margins = frame.size() - client;
            if ((natural + margins).boundedTo(screen) == natural + margins) {
                QVERIFY2(std::abs(client.width() - natural.width()) <= 1 && std::abs(client.height() - natural.height()) <= 1,
                         qPrintable(describe(frame)));
            } else {
                QVERIFY2(std::abs(frame.width() - screen.width()) <= slack || std::abs(frame.height() - screen.height()) <= slack,
                         qPrintable(describe(frame)));
                QVERIFY2(std::abs(client.width() * movie.height() - client.height() * movie.width()) <= movie.width() + movie.height(),
                         qPrintable(describe(frame)));
            }
            // Where it fits, at its saved place; else moved the least distance that puts it on the screen.
            const QPoint want(std::clamp(qRound(saved.x() * scale), 0, screen.width() - frame.width()),
                              std::clamp(qRound(saved.y() * scale), 0, screen.height() - frame.height()));
            QVERIFY2((frame.topLeft() - want).manhattanLength() <= 2 * slack,
                     qPrintable(describe(frame) + QStringLiteral(", wanted at %1,%2").arg(want.x()).arg(want.y())));
        } else if (change == u"maximized" || change == u"fullscreen") {
            const char* state = change == u"maximized" ? "_NET_WM_STATE_MAXIMIZED_HORZ" : "_NET_WM_STATE_FULLSCREEN";
            const QString states = change == u"maximized" ? QStringLiteral("add,maximized_vert,maximized_horz") : QStringLiteral("add,fullscreen");
            QVERIFY(QProcess::execute(QStringLiteral("env"), {"DISPLAY=" + desktop.display(), "wmctrl", "-i", "-r",
                                                               QString::number(video), "-b", states}) == 0);
            QTRY_VERIFY_WITH_TIMEOUT(x.hasState(video, state), timeoutMs);
            frame = settledFrame(x, video, [&](QRect now) { return change == u"maximized" ? now.width() == screen.width() : now == screenArea; });
            QVERIFY2(!frame.isNull(), qPrintable(describe(x.frame(video))));
        } else {
            const QStringList size = change.split(u'x');
            QVERIFY(QProcess::execute(QStringLiteral("env"), {"DISPLAY=" + desktop.display(), "wmctrl", "-i", "-r",
                                                               QString::number(video), "-e", "0,100,100," + size[0] + ',' + size[1]}) == 0);
            const QSize wanted(size[0].toInt(), size[1].toInt());
            QTRY_COMPARE_WITH_TIMEOUT(x.client(video).size(), wanted, timeoutMs);
            frame = settledFrame(x, video, [](QRect) { return true; });
        }
        QVERIFY2(screenArea.adjusted(-slack, -slack, slack, slack).contains(frame), qPrintable(describe(frame)));
        if (thenNext) {
            QVERIFY2(!x.title(video).contains(u"next.mpg"), "the next movie came before the window manager's change");
            QTRY_VERIFY_WITH_TIMEOUT(x.title(video).contains(u"next.mpg"), timeoutMs);
            QCOMPARE(settledFrame(x, video, [](QRect) { return true; }), frame);
            QVERIFY(x.hasState(video, change == u"maximized" ? "_NET_WM_STATE_MAXIMIZED_HORZ" : "_NET_WM_STATE_FULLSCREEN"));
        }

        // The whole picture, every time the window changes, the movie standing at its end.
        QString faults;
        QTRY_VERIFY2_WITH_TIMEOUT((faults = wholePictureFaults(x.screenImage(x.client(video)), movie)).isEmpty(),
                                  qPrintable(faults), 5000);

        // The close saves the frame's place as the video window's.
        const QRect closing = x.frame(video);
        x.ask(listWindow, "_NET_CLOSE_WINDOW", {0, 2});
        QVERIFY(kavelo.waitForFinished(timeoutMs));
        QCOMPARE(kavelo.exitCode(), 0);
        if (change != u"fullscreen") {
            QSettings settings(kavelo.settingsPath(), QSettings::IniFormat);
            const QPoint stored(settings.value("SYSTEM/X2").toInt(), settings.value("SYSTEM/Y2").toInt());
            QVERIFY2((stored * scale - closing.topLeft()).manhattanLength() <= 2 * slack + 2,
                     qPrintable(QStringLiteral("saved %1,%2 for %3").arg(stored.x()).arg(stored.y()).arg(describe(closing))));
        }
    }
};

QTEST_GUILESS_MAIN(TestWholePicture)
#include "test_wholepicture.moc"
