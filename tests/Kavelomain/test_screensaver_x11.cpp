// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/Guarded.h"
#include "media/MpvBackend.h"
#include "Parts.h"
#include "RecordingBoxes.h"
#include "TestProgram.h"
#include "Kavelomain/TForm1.h"
#include "Kavelodisp/TForm2.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

using namespace kavelo;

namespace {

// The X server's own screen saver, as the MIT-SCREEN-SAVER extension reports it.
class XScreenSaver {
public:
    XScreenSaver() : m_x11(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection()) {}

    bool on()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x11)).data;
        xcb_screensaver_query_info_reply_t* info =
            xcb_screensaver_query_info_reply(m_x11, xcb_screensaver_query_info(m_x11, screen->root), nullptr);
        const bool on = info && info->state == XCB_SCREENSAVER_STATE_ON;
        free(info);
        return on;
    }
    // Wakes the screen as input would, and starts its idle time over.
    void wake()
    {
        xcb_force_screen_saver(m_x11, XCB_SCREEN_SAVER_RESET);
        xcb_flush(m_x11);
    }

private:
    xcb_connection_t* m_x11;
};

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
        XScreenSaver saver;

        // Control: with nothing playing, this X server blanks after 2 s.
        saver.wake();
        QVERIFY(!saver.on());
        QTRY_VERIFY_WITH_TIMEOUT(saver.on(), 6000);

        saver.wake();
        f1.AddFile(movie);
        selectRow(f1, "ListBox1", 0);
        QVERIFY(guarded([&] { f1.ListBox1DblClick(); }));
        QVERIFY(f2.isVisible());
        QDeadlineTimer twiceTheTimeout(4500);
        while (!twiceTheTimeout.hasExpired()) {
            QVERIFY(!saver.on());
            QTest::qWait(100);
        }
        QCOMPARE(core.player().Mode(), int(MediaPlayer::mpPlaying));

        f2.Panel1Click();
        QCOMPARE(core.player().Mode(), int(MediaPlayer::mpPaused));
        QTRY_VERIFY_WITH_TIMEOUT(saver.on(), 6000);
        QVERIFY(boxes.errors.isEmpty());
    }
};

QTEST_MAIN(TestScreenSaverX11)
#include "test_screensaver_x11.moc"
