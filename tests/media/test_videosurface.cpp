// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClipPicture.h"
#include "Clips.h"
#include "desktop/VideoPanel.h"
#include "desktop/WindowPlace.h"
#include "Kavelodisp/TForm2.h"
#include "media/MediaPlayer.h"
#include "media/MpvBackend.h"
#include "media/VideoSurface.h"
#include "Parts.h"
#include "RecordingBoxes.h"
#include "TestProgram.h"

#include <QAction>
#include <QVBoxLayout>
#include <QtTest>

using namespace kavelo;

namespace {
// A window like the video window: a panel whose mouse events it filters, and keys of its own.
class Watcher : public QWidget {
public:
    QWidget* panel = new QWidget(this);
    QStringList seen;

    Watcher()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto where = [event] {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            return QStringLiteral("%1 %2,%3").arg(mouse->button()).arg(mouse->position().x()).arg(mouse->position().y());
        };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            seen << "press " + where();
            break;
        case QEvent::MouseButtonRelease:
            seen << "release " + where();
            break;
        case QEvent::MouseButtonDblClick:
            seen << "double " + where();
            break;
        case QEvent::MouseMove:
            seen << "move " + where();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    void keyPressEvent(QKeyEvent* event) override { seen << QStringLiteral("key %1").arg(event->key()); }
};

// Both ways of drawing, named for row tags.
const std::pair<VideoOutput, const char*> outputs[] = {{VideoOutput::Software, "software"},
                                                        {VideoOutput::OpenGL, "OpenGL"}};

void addOutputRows()
{
    QTest::addColumn<VideoOutput>("output");
    for (const auto& [output, name] : outputs)
        QTest::newRow(name) << output;
}

// A window like the video window with the blue clip open in it, not yet shown.
struct BlueClip {
    Watcher window;
    MediaPlayer player;

    explicit BlueClip(VideoOutput output) : player(std::make_unique<MpvBackend>(output))
    {
        player.setDisplay(displayIn(window.panel));
        player.setFileName(KAVELO_TEST_DATA "/blue.avi");
        player.Open();
    }
};

// The surface on screen; each test shows only one.
VideoSurface* shownSurface()
{
    for (QWindow* candidate : QGuiApplication::allWindows()) {
        auto* surface = qobject_cast<VideoSurface*>(candidate);
        if (surface && surface->isExposed())
            return surface;
    }
    return nullptr;
}
}

class TestVideoSurface : public QObject {
    Q_OBJECT

private slots:
    // The surface covers the panel, yet the panel and its window get the input.
    void forwardsMouseAndKeys_data() { addOutputRows(); }
    void forwardsMouseAndKeys()
    {
        QFETCH(VideoOutput, output);
        BlueClip clip(output);
        Watcher& window = clip.window;
        window.setGeometry(0, 0, 200, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        VideoSurface* surface = nullptr;
        QTRY_VERIFY((surface = shownSurface()));
        QCOMPARE(surface->size(), window.panel->size());

        // A double-click as the window system hands it to a window: two
        // presses (X11), here with Qt's own double-click after the second, as
        // other platforms give it; the panel sees one double-click either way.
        const QPointF at(7, 9);
        const QPointF global = surface->mapToGlobal(at);
        const QList<std::pair<QEvent::Type, Qt::MouseButtons>> clicks{
            {QEvent::MouseButtonPress, Qt::LeftButton},    {QEvent::MouseButtonRelease, {}},
            {QEvent::MouseButtonPress, Qt::LeftButton},    {QEvent::MouseButtonDblClick, Qt::LeftButton},
            {QEvent::MouseButtonRelease, {}},
        };
        ulong time = 1000;
        for (const auto& [type, buttons] : clicks) {
            QMouseEvent click(type, at, global, Qt::LeftButton, buttons, {});
            click.setTimestamp(time += 10);
            QCoreApplication::sendEvent(surface, &click);
        }
        QTest::mousePress(surface, Qt::RightButton, {}, QPoint(30, 40));
        QTest::mouseMove(surface, QPoint(50, 40));
        QTest::mouseRelease(surface, Qt::RightButton, {}, QPoint(50, 40));
        QTest::keyClick(surface, Qt::Key_Home);
        QTest::keyClick(surface, Qt::Key_Left);
        const QStringList expected{
            "press 1 7,9",   "release 1 7,9",   "double 1 7,9", "release 1 7,9",
            "press 2 30,40", "move 0 50,40", "release 2 50,40", "key 16777232", "key 16777234",
        };
        window.seen.removeAll("move 0 7,9");
        window.seen.removeAll("move 0 30,40");
        QVERIFY2(window.seen == expected, qPrintable(window.seen.join(" / ")));
    }

    // A window made smaller than the picture shows its top-left part at the
    // natural size, and plays on. Scaled down, the frame number's bars would
    // show in the lower half.
    void smallerWindowCropsThePicture_data() { addOutputRows(); }
    void smallerWindowCropsThePicture()
    {
        QFETCH(VideoOutput, output);
        BlueClip clip(output);
        Watcher& window = clip.window;
        MediaPlayer& player = clip.player;
        QCOMPARE(player.DisplayRect().size(), QSize(240, 180));
        // The colour ends at the picture's middle line, 90 (its last rows blend into the black below).
        const QSize topHalfQuarter(120, 90);
        window.resize(topHalfQuarter / window.devicePixelRatioF());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto allBlue = [&] {
            const QImage shot = ClipPicture::grab(*window.panel, topHalfQuarter);
            if (shot.isNull())
                return false;
            for (const QPoint at : {QPoint(0, 0), QPoint(119, 0), QPoint(60, 45), QPoint(0, 85), QPoint(119, 85)}) {
                if (!ClipPicture{shot.pixelColor(at)}.shows(Qt::blue))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(allBlue());
        player.Play();
        QTRY_VERIFY(player.Position() > 5);
        QVERIFY(allBlue());
    }

    // A window the picture's size plays it to the end and shows it to its
    // last pixel, at widths of every class modulo 16: the window's own image
    // is not always laid out as the software renderer needs.
    void playsEveryWidth_data()
    {
        QTest::addColumn<QSize>("picture");
        for (int width = 592; width < 608; ++width)
            QTest::addRow("%d", width) << QSize(width, width % 2 ? 451 : 450);
    }
    void playsEveryWidth()
    {
        QFETCH(QSize, picture);
        QTemporaryDir folder;
        const QString clip = redClip(folder, picture, QStringLiteral("clip"));
        QVERIFY(!clip.isEmpty());
        Watcher window;
        MediaPlayer player(std::make_unique<MpvBackend>(VideoOutput::Software));
        player.setDisplay(displayIn(window.panel));
        player.setFileName(clip.toLocal8Bit());
        player.Open();
        QCOMPARE(player.DisplayRect().size(), picture);
        resizeClient(window, picture);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        player.Play();
        QTRY_COMPARE(player.Position(), player.Length());
        const QImage shot = ClipPicture::grab(*window.panel, picture);
        QVERIFY(!shot.isNull());
        // Red, if a little darker at an odd edge, where the colour is subsampled.
        for (const QPoint at : {QPoint(0, 0), QPoint(picture.width() - 1, picture.height() - 1)}) {
            const QColor colour = shot.pixelColor(at);
            QVERIFY2(colour.red() > 150 && colour.green() < 60 && colour.blue() < 60, qPrintable(colour.name()));
        }
    }

    // The video window itself shows the movie's picture, 1:1 in device pixels.
    void videoWindowShowsTheMovie_data() { addOutputRows(); }
    void videoWindowShowsTheMovie()
    {
        QFETCH(VideoOutput, output);
        TestProgram program({std::make_unique<MpvBackend>(output)});
        TForm2& form = program.f2;
        program.f1.AddFile(KAVELO_TEST_DATA "/blue.avi");
        program.select(0);
        program.f1.ListBox1DblClick();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const auto shown = [&] { return ClipPicture::onScreen(*part<QWidget>(form, "Panel1"), QSize(240, 180)); };
        QTRY_VERIFY(shown().frame > 5);
        QVERIFY(shown().shows(Qt::blue));

        // Paused at the first frame, the window shows that one.
        program.core.playback().playOrPause();
        program.core.playback().step(-program.core.player().Position());
        QTRY_COMPARE(shown().frame, 0);
        QVERIFY(shown().shows(Qt::blue));
        QCOMPARE(program.core.player().Mode(), int(MediaPlayer::mpPaused));
        QVERIFY(program.boxes.errors.isEmpty());
    }
};

QTEST_MAIN(TestVideoSurface)
#include "test_videosurface.moc"
