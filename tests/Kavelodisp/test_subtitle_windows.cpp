// SPDX-License-Identifier: GPL-3.0-or-later
// A subtitle beside the movie as the program itself shows it under openbox,
// on an X server of the test's own for each case: at every scale, in a
// maximized window and in full screen, the text keeps its size against the
// picture and stays whole on the screen.
#include "ByteFiles.h"
#include "Clips.h"
#include "ManagedServer.h"
#include "ProgramCopy.h"
#include "XInput.h"

#include <QtTest>

using namespace kavelo;

namespace {

constexpr int timeoutMs = 20000;
// 16:9: on a 4:3 screen, maximized and full screen have bars above and below it.
constexpr QSize movie(480, 270);

// The text's width, the larger side, against the picture's height, shown where:
// the bounds of both in the video window's client.
struct Shown {
    QRect text;
    QSize client;
    int pictureHeight() const { return std::min(client.height(), client.width() * movie.height() / movie.width()); }
};

} // namespace

class TestSubtitleWindows : public QObject {
    Q_OBJECT

    QTemporaryDir m_clips;
    QString m_movie;
    double m_widthPerHeight = 0;

    // The movie played by the program at scale on screen, the window changed as
    // change says ("" none, "maximized" or "fullscreen"); a null text if none showed.
    Shown shownAt(QSize screen, double scale, const QString& change)
    {
        ManagedDesktop desktop(screen, timeoutMs);
        if (!desktop.ready())
            return {};
        ManagedServer& x = desktop.x();
        ProgramCopy kavelo;
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        xcb_window_t list = 0, video = 0;
        if (!kavelo.start("[SYSTEM]\nX2=40\nY2=40\nNext=0\nRep=0\n[FILE]\nNum=1\nF0=" + QFile::encodeName(m_movie) + '\n', environment)
            || !QTest::qWaitFor([&] { return (list = x.windowOf(kavelo.processId())) != 0; }, timeoutMs))
            return {};
        // Down selects the first entry (none is current before), Space starts it.
        if (!xdotool({"windowactivate", "--sync", QString::number(list), "key", "--delay", "100", "Down", "space"}, desktop.display()) ||
            !QTest::qWaitFor([&] { return (video = x.windowsOf(kavelo.processId()).value(1)) != 0; }, timeoutMs))
            return {};
        settledFrame(x, video, [](QRect) { return true; });
        if (!change.isEmpty()) {
            const QString states = change == u"maximized" ? QStringLiteral("add,maximized_vert,maximized_horz") : QStringLiteral("add,fullscreen");
            QProcess::execute(QStringLiteral("env"), {"DISPLAY=" + desktop.display(), "wmctrl", "-i", "-r", QString::number(video), "-b", states});
            if (settledFrame(x, video, [&](QRect now) { return now.width() == screen.width(); }).isNull())
                return {};
        }
        const auto shown = [&] {
            const QRect client = x.client(video);
            return Shown{textBounds(x.screenImage(client)), client.size()};
        };
        if (!QTest::qWaitFor([&] { return !shown().text.isNull(); }, timeoutMs))
            return {};
        // Drawn once more at the window's last size.
        QTest::qWait(500);
        return shown();
    }

private slots:
    void initTestCase()
    {
        m_movie = m_clips.filePath(QStringLiteral("m.mpg"));
        QVERIFY(makeClip({"-f", "lavfi", "-i", QStringLiteral("color=c=0x203040:s=%1x%2:r=25:d=30").arg(movie.width()).arg(movie.height()),
                          "-c:v", "mpeg1video", "-f", "mpeg", m_movie}));
        writeBytes(m_clips.filePath(QStringLiteral("m.srt")), QStringLiteral("1\r\n00:00:00,000 --> 00:00:30,000\r\n①番目の髙橋さん\r\n").toUtf8());
        const Shown natural = shownAt(QSize(1280, 720), 1.0, QString());
        QVERIFY2(!natural.text.isNull(), "no subtitle shown");
        QCOMPARE(natural.client, movie);
        m_widthPerHeight = double(natural.text.width()) / natural.pictureHeight();
    }

    void textKeepsItsSizeAgainstThePicture_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("change");
        const QSize monitor(1600, 1200);
        QTest::newRow("scale 1.5") << monitor << 1.5 << QString();
        QTest::newRow("scale 2") << monitor << 2.0 << QString();
        QTest::newRow("maximized") << monitor << 1.0 << QStringLiteral("maximized");
        QTest::newRow("maximized at scale 1.5") << monitor << 1.5 << QStringLiteral("maximized");
        QTest::newRow("full screen") << monitor << 1.0 << QStringLiteral("fullscreen");
        QTest::newRow("full screen at scale 2") << monitor << 2.0 << QStringLiteral("fullscreen");
        QTest::newRow("full screen on a screen of its shape") << QSize(1280, 720) << 1.0 << QStringLiteral("fullscreen");
    }
    void textKeepsItsSizeAgainstThePicture()
    {
        QFETCH(QSize, screen);
        QFETCH(double, scale);
        QFETCH(QString, change);
        const Shown shown = shownAt(screen, scale, change);
        QVERIFY2(!shown.text.isNull(), "no subtitle shown");
        const double expected = m_widthPerHeight * shown.pictureHeight();
        const QString sizes = QStringLiteral("text %1 px wide at %2,%3, %4 expected, in %5x%6")
                                  .arg(shown.text.width()).arg(shown.text.x()).arg(shown.text.y()).arg(expected)
                                  .arg(shown.client.width()).arg(shown.client.height());
        QVERIFY2(std::abs(shown.text.width() - expected) <= expected * 0.1 + 2, qPrintable(sizes));
        QVERIFY2(shown.text.left() > 0 && shown.text.right() < shown.client.width() - 1 && shown.text.bottom() < shown.client.height() - 1,
                 qPrintable(sizes));
    }
};

QTEST_GUILESS_MAIN(TestSubtitleWindows)
#include "test_subtitle_windows.moc"
