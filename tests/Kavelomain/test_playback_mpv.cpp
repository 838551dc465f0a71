// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"
#include "MpvBackend.h"
#include "Parts.h"
#include "RecordingBoxes.h"
#include "TForm1.h"
#include "TForm2.h"
#include "VideoSurface.h"

#include <QtTest>

using namespace kavelo;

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
        RecordingBoxes boxes;
        QTemporaryDir settings;
        TForm1 f1(std::make_unique<MpvBackend>(output), SettingsFiles::single(settings.filePath("kavelo.ini")));
        TForm2& f2 = f1.videoWindow();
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
            lengths << f1.player().Length();
        });
        const auto clientSize = [&] { return f2.size() * f2.devicePixelRatioF(); };

        selectRow(f1, "ListBox1", 0);
        QVERIFY(guarded([&] { f1.ListBox1DblClick(); }));
        QVERIFY(f2.isVisible());
        QCOMPARE(clientSize(), QSize(320, 240));
        QCOMPARE(part<QWidget>(f2, "Panel1")->size(), f2.size());

        QTRY_COMPARE_WITH_TIMEOUT(f1.playIndex(), 1, 10000);
        QCOMPARE(f1.player().FileName(), blue);
        QVERIFY(f2.isVisible());
        QCOMPARE(clientSize(), QSize(240, 180));

        QTRY_COMPARE_WITH_TIMEOUT(f1.playIndex(), 0, 10000);
        QCOMPARE(f1.player().FileName(), red);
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
        QTRY_COMPARE(f1.player().Mode(), int(MediaPlayer::mpPaused));
        QTest::keyClick(surface, Qt::Key_Up);
        QTRY_COMPARE(f1.player().Mode(), int(MediaPlayer::mpPlaying));
        QVERIFY(boxes.errors.isEmpty());
    }
};

QTEST_MAIN(TestPlaybackMpv)
#include "test_playback_mpv.moc"
