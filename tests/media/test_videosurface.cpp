// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClipPicture.h"
#include "Clips.h"
#include "Kavelodisp/TForm2.h"
#include "media/MediaPlayer.h"
#include "media/MpvBackend.h"
#include "media/VideoSurface.h"
#include "widgets/VideoPanel.h"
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

    // The picture fills the window at the movie's shape, centred, with black
    // beside it, and follows each resize, paused too. Cropped instead of
    // scaled, a smaller window would show only blue, and no frame number.
    void pictureFollowsTheWindow_data() { addOutputRows(); }
    void pictureFollowsTheWindow()
    {
        QFETCH(VideoOutput, output);
        BlueClip clip(output);
        Watcher& window = clip.window;
        MediaPlayer& player = clip.player;
        const QSize natural(240, 180);
        QCOMPARE(player.DisplayRect().size(), natural);
        window.resize(natural);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const qreal ratio = window.devicePixelRatioF();
        player.Play();
        QTRY_VERIFY(ClipPicture::onScreen(*window.panel, natural * ratio).frame > 5);
        player.Pause();
        // The frame that stands once the pause has taken hold.
        int paused = -1;
        QTRY_VERIFY([&] {
            const int now = ClipPicture::onScreen(*window.panel, natural * ratio).frame;
            return std::exchange(paused, now) == now;
        }());
        QVERIFY(paused > 5);

        for (const QSize size : {QSize(120, 90), QSize(480, 180), QSize(240, 360), QSize(600, 450)}) {
            window.resize(size);
            const double scale = std::min(double(size.width()) / natural.width(), double(size.height()) / natural.height());
            const QSize picture = natural * scale * ratio;
            const QRect inPanel(QPoint((size.width() * ratio - picture.width()) / 2, (size.height() * ratio - picture.height()) / 2),
                                picture);
            const auto shows = [&] {
                const QImage shot = ClipPicture::grab(*window.panel, size * ratio);
                if (shot.isNull())
                    return false;
                // A little inside the picture's edges: they blend with the black beside them.
                const ClipPicture inside = ClipPicture::read(shot.copy(inPanel.adjusted(2, 2, -2, -2)));
                if (!inside.shows(Qt::blue) || inside.frame != paused)
                    return false;
                const QPoint besides[] = {QPoint(inPanel.left() / 2, shot.height() / 2),
                                          QPoint((inPanel.right() + shot.width()) / 2, shot.height() / 2),
                                          QPoint(shot.width() / 2, inPanel.top() / 2),
                                          QPoint(shot.width() / 2, (inPanel.bottom() + shot.height()) / 2)};
                for (const QPoint at : besides) {
                    if (!inPanel.adjusted(-2, -2, 2, 2).contains(at) && shot.pixelColor(at).lightness() > 16)
                        return false;
                }
                return true;
            };
            QTRY_VERIFY2(shows(), qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        }
        QCOMPARE(player.Mode(), int(MediaPlayer::mpPaused));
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
        window.resize(picture);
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

    // The video window itself shows the movie's whole picture, at the device's resolution.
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
        QCOMPARE(form.size(), QSize(240, 180));
        const QWidget& panel = *part<QWidget>(form, "Panel1");
        const auto shown = [&] { return ClipPicture::onScreen(panel, panel.size() * panel.devicePixelRatioF()); };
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
