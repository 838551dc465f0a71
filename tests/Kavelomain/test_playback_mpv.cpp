// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteFiles.h"
#include "Clips.h"
#include "Kavelodisp/TForm2.h"
#include "Kavelomain/TForm1.h"
#include "media/MpvBackend.h"
#include "media/VideoSurface.h"
#include "widgets/Guarded.h"
#include "Parts.h"
#include "RecordingBoxes.h"
#include "TestProgram.h"
#include "XInput.h"

#include <QStyleHints>
#include <QtEndian>
#include <QtTest>

using namespace kavelo;

namespace {
// An AVI whose headers give a million frames, of which it holds a few.
QByteArray withFarEnd(QByteArray avi)
{
    const auto setLength = [&](const char* chunk, int offset) {
        for (qsizetype at = avi.indexOf(chunk); at >= 0; at = avi.indexOf(chunk, at + 1))
            qToLittleEndian<quint32>(1000000, avi.data() + at + 8 + offset);
    };
    setLength("avih", 16); // total frames
    setLength("strh", 32); // each stream's length
    return avi;
}
// A movie playing in its video window, steered as a hand does: real X input
// to the picture's own window.
struct PlayingLongMovie {
    TestProgram program{{std::make_unique<MpvBackend>()}};
    QTemporaryDir& folder = program.folder;
    Core& core = program.core;
    TForm1& f1 = program.f1;
    TForm2& f2 = program.f2;

    // Plays a 20 s clip until it stands past its start; false if it never gets there.
    bool start()
    {
        const QString clip = folder.filePath("long.mpg");
        if (!makeClip({"-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=20", "-c:v", "mpeg1video", "-f", "mpeg", clip}))
            return false;
        f1.AddFile(QFile::encodeName(clip));
        part(f1, "Disp1")->setChecked(false);
        f1.show();
        selectRow(f1, "ListBox1", 0);
        f1.ListBox1DblClick();
        return QTest::qWaitForWindowExposed(&f2) && QTest::qWaitFor([&] { return core.player().Position() >= 50; }, 10000);
    }
    int position() const { return core.player().Position(); }
    bool playing() const { return core.player().Mode() == MediaPlayer::mpPlaying; }
    bool paused() const { return core.player().Mode() == MediaPlayer::mpPaused; }
    // Started again from the top and playing, seen from a position of at
    // least 100 before: two seconds below it at the least, however late the look.
    bool restarted(int before) const
    {
        return QTest::qWaitFor([&] { return position() < before - 50 && playing(); }, 5000);
    }
    QString window() const { return QString::number(f2.winId()); }
    // count left clicks gapMs apart on the middle of the picture.
    bool clicks(int count, int gapMs) const
    {
        // Not --sync: it waits for a move, and the pointer may stand there already.
        return xdotool({"mousemove", "--window", window(), "80", "60", "click", "--repeat", QString::number(count),
                        "--delay", QString::number(gapMs), "1"});
    }
};

} // namespace

// The list played for real: libmpv, the video window on an X server, the running poll.
class TestPlaybackMpv : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void listAdvancesAndRepeats_data()
    {
        QTest::addColumn<VideoOutput>("output");
        QTest::newRow("software") << VideoOutput::Software;
        QTest::newRow("OpenGL") << VideoOutput::OpenGL;
    }
    void listAdvancesAndRepeats()
    {
        QFETCH(VideoOutput, output);
        TestProgram program({std::make_unique<MpvBackend>(output)});
        RecordingBoxes& boxes = program.boxes;
        Core& core = program.core;
        TForm1& f1 = program.f1;
        TForm2& f2 = program.f2;
        const QByteArray red = KAVELO_TEST_DATA "/red.mpg";
        const QByteArray blue = KAVELO_TEST_DATA "/blue.avi";
        f1.AddFile(red);
        f1.AddFile(blue);
        part(f1, "Next1")->setChecked(true);
        part(f1, "Rep1")->setChecked(true);
        part(f1, "Disp1")->setChecked(false);
        f1.show();

        QStringList captions;
        QList<int> lengths; // the device's length when each caption was written
        connect(&f2, &QWidget::windowTitleChanged, this, [&](const QString& title) {
            captions << title;
            lengths << core.player().Length();
        });
        const auto clientSize = [&] { return f2.size() * f2.devicePixelRatioF(); };

        selectRow(f1, "ListBox1", 0);
        QVERIFY(guarded([&] { f1.ListBox1DblClick(); }));
        QVERIFY(f2.isVisible());
        QCOMPARE(clientSize(), QSize(320, 240));
        QCOMPARE(part<QWidget>(f2, "Panel1")->size(), f2.size());

        QTRY_COMPARE_WITH_TIMEOUT(core.playback().playIndex(), 1, 10000);
        QCOMPARE(core.player().FileName(), blue);
        QVERIFY(f2.isVisible());
        QCOMPARE(clientSize(), QSize(240, 180));

        QTRY_COMPARE_WITH_TIMEOUT(core.playback().playIndex(), 0, 10000);
        QCOMPARE(core.player().FileName(), red);
        QCOMPARE(clientSize(), QSize(320, 240));
        QVERIFY(boxes.errors.isEmpty());

        // Each movie: its full path, then progress that only goes forward and stays short of the end.
        const QList<std::tuple<QByteArray, QString, int>> movies{{red, "red.mpg", 50}, {blue, "blue.avi", 40}};
        int i = 0;
        for (const auto& [path, name, frames] : movies) {
            QVERIFY2(i < captions.size(), qPrintable(captions.join('\n')));
            const int length = lengths[i];
            // Frames, give or take the last one by the container's duration.
            QVERIFY2(qAbs(length - frames) <= 1, qPrintable(QString::number(length)));
            QCOMPARE(captions[i++], QFile::decodeName(path));
            const QRegularExpression progress(QRegularExpression::escape(name) + R"( \[(\d+)/(\d+)\])");
            int last = -1;
            int shown = 0;
            for (; i < captions.size(); ++i) {
                const QRegularExpressionMatch match = progress.match(captions[i]);
                if (!match.hasMatch())
                    break;
                QVERIFY2(match.capturedLength() == captions[i].size(), qPrintable(captions[i]));
                QCOMPARE(match.captured(2).toInt(), length);
                const int position = match.captured(1).toInt();
                QVERIFY(position >= last && position < length);
                last = position;
                ++shown;
            }
            QVERIFY2(shown >= 1, qPrintable(captions.join('\n')));
        }
        QCOMPARE(captions.value(i), QFile::decodeName(red));

        // The picture's own window hands clicks and keys on to the video window.
        VideoSurface* surface = nullptr;
        for (QWindow* window : QGuiApplication::allWindows())
            surface = surface ? surface : qobject_cast<VideoSurface*>(window);
        QVERIFY(surface);
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(core.player().Mode(), int(MediaPlayer::mpPaused));
        QTest::keyClick(surface, Qt::Key_Up);
        QTRY_COMPARE(core.player().Mode(), int(MediaPlayer::mpPlaying));
        QVERIFY(boxes.errors.isEmpty());
    }

    // Well inside the double-click time, the second press restarts the movie
    // from its first frame and plays it; the first one paused it meanwhile.
    void realDoubleClickRestarts_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::newRow("60 ms") << 60;
        QTest::newRow("150 ms") << 150;
        QTest::newRow("300 ms") << 300;
    }
    void realDoubleClickRestarts()
    {
        QFETCH(int, gapMs);
        PlayingLongMovie movie;
        QVERIFY(movie.start());
        QTRY_VERIFY_WITH_TIMEOUT(movie.position() >= 100, 10000);
        const int before = movie.position();
        QVERIFY(movie.clicks(2, gapMs));
        QVERIFY(movie.restarted(before));
        const int restartedAt = movie.position();
        QTRY_VERIFY_WITH_TIMEOUT(movie.position() > restartedAt, 3000);
        QVERIFY(movie.program.boxes.errors.isEmpty());
    }

    // One click pauses where the movie stands, the next resumes from there; Home restarts, as the double-click.
    void realClickPausesAndResumesAndHomeRestarts()
    {
        PlayingLongMovie movie;
        QVERIFY(movie.start());
        QVERIFY(movie.clicks(1, 0));
        QTRY_VERIFY(movie.paused());
        const int pausedAt = movie.position();
        QVERIFY(pausedAt >= 50);
        // Longer than the double-click time: two clicks, not one double-click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200);
        QCOMPARE(movie.position(), pausedAt);
        QVERIFY(movie.clicks(1, 0));
        QTRY_VERIFY(movie.playing());
        QTRY_VERIFY_WITH_TIMEOUT(movie.position() > pausedAt, 3000);
        QVERIFY(movie.position() >= pausedAt);

        QTRY_VERIFY_WITH_TIMEOUT(movie.position() >= pausedAt + 50, 10000);
        const int before = movie.position();
        QVERIFY(xdotool({"windowfocus", "--sync", movie.window()}));
        QVERIFY(xdotool({"key", "Home"}));
        QVERIFY(movie.restarted(before));
        QVERIFY(movie.program.boxes.errors.isEmpty());
    }

    // A damaged movie either plays to its end, as far as it goes, and the list
    // moves on, or stops moving and is reported; the list keeps every entry.
    // One whose picture stands still while the engine plays on is no stall.
    void damagedMovieNeverFreezesTheList_data()
    {
        QTest::addColumn<QByteArray>("movie");
        QTest::addColumn<QStringList>("made"); // ffmpeg's arguments, to make the movie in a folder of the test's
        QTest::addColumn<bool>("ends");
        const QByteArray damaged = KAVELO_TEST_DATA "/damaged/";
        QTest::newRow("bits flipped, header far beyond the end") << damaged + "flipped-bytes-mpeg2.mpg" << QStringList() << true;
        QTest::newRow("huge chunk sizes") << damaged + "huge-chunk-sizes-msmpeg4v2.avi" << QStringList() << false;
        QTest::newRow("huge stream header") << damaged + "huge-stream-header-rawvideo.avi" << QStringList() << false;
        QTest::newRow("header length far beyond the end") << QByteArray("long.avi") << QStringList() << true;
        QTest::newRow("stands ten seconds, then plays on") << damaged + "holds-ten-seconds.mpg" << QStringList() << true;
        // An AVI of two seconds, then a frame so many seconds later, perhaps with sound that plays on meanwhile.
        const auto skipping = [](int seconds, bool sound) {
            const QStringList picture{"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=4"};
            const QStringList audio{"-f", "lavfi", "-i", QStringLiteral("sine=d=%1:r=8000").arg(seconds + 4), "-c:a", "pcm_u8"};
            return picture + (sound ? audio : QStringList()) +
                   QStringList{"-vf", QStringLiteral("setpts='if(gte(N,50),PTS+%1/TB,PTS)'").arg(seconds), "-fps_mode", "passthrough", "-c:v", "mpeg4"};
        };
        QTest::newRow("picture skips 20 s, sound plays on") << QByteArray("skips.avi") << skipping(20, true) << true;
        QTest::newRow("picture skips 20 s, no sound") << QByteArray("skips.avi") << skipping(20, false) << true;
        QTest::newRow("next frame 2000 s on") << QByteArray("far.avi") << skipping(2000, false) << false;
    }
    void damagedMovieNeverFreezesTheList()
    {
        QFETCH(QByteArray, movie);
        QFETCH(QStringList, made);
        QFETCH(bool, ends);
        QTemporaryDir folder;
        if (!movie.contains('/')) {
            const QString path = folder.filePath(QString::fromLatin1(movie));
            if (made.isEmpty())
                writeBytes(path, withFarEnd(readBytes(KAVELO_TEST_DATA "/blue.avi")));
            else
                QVERIFY(makeClip(made + QStringList{path}));
            movie = QFile::encodeName(path);
        }
        TestProgram program({std::make_unique<MpvBackend>()});
        RecordingBoxes& boxes = program.boxes;
        Core& core = program.core;
        TForm1& f1 = program.f1;
        TForm2& f2 = program.f2;
        const QByteArray red = KAVELO_TEST_DATA "/red.mpg";
        f1.AddFile(movie);
        f1.AddFile(red);
        part(f1, "Next1")->setChecked(true);
        part(f1, "Rep1")->setChecked(false);
        part(f1, "Disp1")->setChecked(false);
        f1.show();
        QStringList captions;
        connect(&f2, &QWidget::windowTitleChanged, this, [&](const QString& title) { captions << title; });

        QElapsedTimer clock;
        clock.start();
        selectRow(f1, "ListBox1", 0);
        QVERIFY(guarded([&] { f1.ListBox1DblClick(); }));
        if (ends) {
            QTRY_VERIFY_WITH_TIMEOUT(core.playback().playIndex() == 1 || !boxes.errors.isEmpty(), 40000);
            QVERIFY2(boxes.errors.isEmpty(), qPrintable(boxes.errors.join('\n')));
            QCOMPARE(core.player().FileName(), red);
            QVERIFY(core.player().DeviceID() != 0);
        } else {
            // Reported within twenty seconds of standing still.
            QTRY_VERIFY_WITH_TIMEOUT(!boxes.errors.isEmpty(), 25000);
            const QString name = QFileInfo(QFile::decodeName(movie)).fileName();
            QCOMPARE(boxes.errors, QStringList{name + " は再生を続けられません."});
            // Where a failed open leaves it: the entry still current, nothing open.
            QCOMPARE(core.playback().playIndex(), 0);
            QCOMPARE(core.player().DeviceID(), 0);
            // Its progress, shown while it stood still, gave no length it cannot have:
            // the damaged headers claim lengths beyond any day.
            if (movie.contains("/damaged/"))
                QVERIFY2(captions.last().endsWith("/?]"), qPrintable(captions.join('\n')));
        }
        QVERIFY2(clock.elapsed() < (ends ? 40000 : 25000), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(core.playlist().size(), 2);
        QCOMPARE(core.playlist().fullPath(0), movie);
        QCOMPARE(core.playlist().fullPath(1), red);
    }
};

QTEST_MAIN(TestPlaybackMpv)
#include "test_playback_mpv.moc"
