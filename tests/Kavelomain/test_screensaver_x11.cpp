// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Guarded.h"
#include "Kavelodisp/TForm2.h"
#include "Kavelomain/TForm1.h"
#include "media/MpvBackend.h"
#include "Parts.h"
#include "RecordingBoxes.h"
#include "TestProgram.h"
#include "XServer.h"

#include <QtTest>

using namespace kavelo;

namespace {

// Wakes the screen as input would, and starts its idle time over.
void wake(XServer& x)
{
    xcb_force_screen_saver(x.connection(), XCB_SCREEN_SAVER_RESET);
    xcb_flush(x.connection());
}

void xset(const QStringList& arguments)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xset"), arguments), 0);
}

} // namespace

// A movie playing in its window keeps the X server's screen saver away; paused, the screen may sleep.
class TestScreenSaverX11 : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    QByteArray movie;

private slots:
    void initTestCase()
    {
        setUpApplication();
        // Long enough to outlast the saver's timeout twice over.
        movie = QFile::encodeName(folder.filePath("grey.mpg"));
        QCOMPARE(QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                              "color=c=gray:s=64x48:r=25:d=12", "-c:v", "mpeg1video", "-f", "mpeg",
                                              QFile::decodeName(movie)}),
                 0);
        xset({"s", "2", "0"});
    }
    void cleanupTestCase() { xset({"s", "default"}); }

    void screenSaverStaysOffWhilePlaying()
    {
        TestProgram program({std::make_unique<MpvBackend>()});
        RecordingBoxes& boxes = program.boxes;
        Core& core = program.core;
        TForm1& f1 = program.f1;
        TForm2& f2 = program.f2;
        XServer x;
        QVERIFY(x.connected());

        // Control: with nothing playing, this X server blanks after 2 s.
        wake(x);
        QVERIFY(!x.screenSaverOn());
        QTRY_VERIFY_WITH_TIMEOUT(x.screenSaverOn(), 6000);

        wake(x);
        f1.AddFile(movie);
        selectRow(f1, "ListBox1", 0);
        QVERIFY(guarded([&] { f1.ListBox1DblClick(); }));
        QVERIFY(f2.isVisible());
        QDeadlineTimer twiceTheTimeout(4500);
        while (!twiceTheTimeout.hasExpired()) {
            QVERIFY(!x.screenSaverOn());
            QTest::qWait(100);
        }
        QCOMPARE(core.player().Mode(), int(MediaPlayer::mpPlaying));

        f2.Panel1Click();
        QCOMPARE(core.player().Mode(), int(MediaPlayer::mpPaused));
        QTRY_VERIFY_WITH_TIMEOUT(x.screenSaverOn(), 6000);
        QVERIFY(boxes.errors.isEmpty());
    }
};

QTEST_MAIN(TestScreenSaverX11)
#include "test_screensaver_x11.moc"
