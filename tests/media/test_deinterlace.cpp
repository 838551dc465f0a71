// SPDX-License-Identifier: GPL-3.0-or-later
// Interlaced MPEG-2, as DVDs and TV captures hold it, shows without comb
// teeth in both outputs, and steps and ends as a progressive file does;
// progressive frames pass through the engine bit for bit. The clips are made
// here: stripes panning sideways, woven top field first and field-coded, and
// their progressive twins.
#include "Clips.h"
#include "media/MediaPlayer.h"
#include "media/MpvBackend.h"
#include "media/MpvCore.h"
#include "widgets/VideoPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>
#include <mpv/client.h>

using namespace kavelo;

namespace {

// Each clip has as many frames, of 29.97 a second.
constexpr int length = 60;

// Share of pixels, in per cent, that stand out from both their neighbours
// above and below on the same side: the teeth of two fields woven together.
// The stripes vary only sideways, so a whole frame has none.
double combing(const QImage& picture)
{
    qint64 teeth = 0;
    qint64 all = 0;
    for (int y = 1; y + 1 < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int above = qGray(picture.pixel(x, y - 1));
            const int here = qGray(picture.pixel(x, y));
            const int below = qGray(picture.pixel(x, y + 1));
            teeth += (here - above > 16 && here - below > 16) || (above - here > 16 && below - here > 16);
            ++all;
        }
    return all ? 100.0 * teeth / all : 0;
}

// Whether the middle row of picture runs from dark to light, as the stripes do.
bool showsStripes(const QImage& picture)
{
    int darkest = 255;
    int lightest = 0;
    for (int x = 0; x < picture.width(); ++x) {
        darkest = std::min(darkest, qGray(picture.pixel(x, picture.height() / 2)));
        lightest = std::max(lightest, qGray(picture.pixel(x, picture.height() / 2)));
    }
    return darkest < 64 && lightest > 192;
}

// Stripes of a 38-pixel period panning right 8 pixels a field: woven into
// 29.97 interlaced frames, or as the 29.97 progressive frames of the same.
bool makeStripes(const QTemporaryDir& folder, const QString& name, QSize size, bool interlaced)
{
    const QString stripes = folder.filePath(QStringLiteral("stripes-%1.png").arg(size.width()));
    if (!QFile::exists(stripes) &&
        !makeClip({"-f", "lavfi", "-i", QStringLiteral("color=s=%1x%2,geq=lum='128+100*sin(X/6)':cb=128:cr=128").arg(size.width() + 1000).arg(size.height()),
                   "-frames:v", "1", stripes}))
        return false;
    const QString rate = interlaced ? QStringLiteral("60000/1001") : QStringLiteral("30000/1001");
    const QString pan = QStringLiteral("crop=%1:%2:x='n*%3':y=0").arg(size.width()).arg(size.height()).arg(interlaced ? 8 : 16);
    const QString filters = interlaced ? pan + QStringLiteral(",tinterlace=mode=interleave_top,setfield=tff") : pan;
    QStringList field = interlaced ? QStringList{"-flags", "+ilme+ildct", "-top", "1"} : QStringList{};
    return makeClip(QStringList{"-loop", "1", "-framerate", rate, "-i", stripes, "-vf", filters + ",format=yuv420p", "-frames:v", QString::number(length),
                                "-c:v", "mpeg2video", "-q:v", "2"} +
                    field + QStringList{"-f", "vob", folder.filePath(name)});
}

const std::pair<VideoOutput, const char*> outputs[] = {{VideoOutput::Software, "software"}, {VideoOutput::OpenGL, "OpenGL"}};

// An engine as the program makes it, with no picture output, for its frames themselves.
class Engine {
public:
    explicit Engine(bool filtered)
    {
        QByteArray refused;
        m_mpv = newCore(refused);
        if (!m_mpv)
            return;
        mpv_set_property_string(m_mpv, "vo", "null");
        if (!filtered)
            mpv_set_property_string(m_mpv, "vf", "");
    }
    ~Engine()
    {
        if (m_mpv)
            mpv_terminate_destroy(m_mpv);
    }
    bool open(const QString& path)
    {
        const QByteArray file = QFile::encodeName(path);
        const char* load[] = {"loadfile", file.constData(), nullptr};
        // Opens paused, as the program's engine does.
        return m_mpv && mpv_command(m_mpv, load) >= 0 && waitFor(MPV_EVENT_PLAYBACK_RESTART);
    }
    // The frame shown now, as the engine's filters left it.
    QImage frame()
    {
        const char* shot[] = {"screenshot-raw", "video", nullptr};
        mpv_node result;
        if (mpv_command_ret(m_mpv, shot, &result) < 0)
            return {};
        QImage image;
        if (result.format == MPV_FORMAT_NODE_MAP) {
            qint64 w = 0, h = 0, stride = 0;
            const mpv_byte_array* data = nullptr;
            for (int i = 0; i < result.u.list->num; ++i) {
                const QByteArray key(result.u.list->keys[i]);
                const mpv_node& value = result.u.list->values[i];
                if (key == "w")
                    w = value.u.int64;
                else if (key == "h")
                    h = value.u.int64;
                else if (key == "stride")
                    stride = value.u.int64;
                else if (key == "data")
                    data = value.u.ba;
            }
            if (data && w > 0 && h > 0)
                image = QImage(static_cast<const uchar*>(data->data), int(w), int(h), int(stride), QImage::Format_RGB32).copy();
        }
        mpv_free_node_contents(&result);
        return image;
    }
    // Paused at frame number unit of 29.97 a second, as the program's steps go.
    bool seek(int unit)
    {
        const QByteArray to = QByteArray::number(unit * 1001 / 30000.0, 'f', 6);
        const char* seek[] = {"seek", to.constData(), "absolute+exact", nullptr};
        return mpv_command(m_mpv, seek) >= 0 && waitFor(MPV_EVENT_PLAYBACK_RESTART);
    }

private:
    bool waitFor(mpv_event_id wanted)
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired())
            if (mpv_wait_event(m_mpv, 0.1)->event_id == wanted)
                return true;
        return false;
    }

    mpv_handle* m_mpv = nullptr;
};

} // namespace

class TestDeinterlace : public QObject {
    Q_OBJECT

    QTemporaryDir m_clips;

private slots:
    void initTestCase()
    {
        QVERIFY(makeStripes(m_clips, "480i.mpg", QSize(720, 480), true));
        QVERIFY(makeStripes(m_clips, "1080i.mpg", QSize(1920, 1080), true));
        QVERIFY(makeStripes(m_clips, "480p.mpg", QSize(720, 480), false));
        QVERIFY(makeClip({"-f", "lavfi", "-i", "testsrc2=s=720x480:r=30000/1001", "-frames:v", QString::number(length), "-c:v", "mpeg2video",
                          "-f", "vob", m_clips.filePath(QStringLiteral("testsrc.mpg"))}));
    }

    // In a window of the movie's size, paused and stepped, the picture shows no teeth.
    void interlacedShowsWithoutCombing_data()
    {
        QTest::addColumn<VideoOutput>("output");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QSize>("size");
        for (const auto& [output, name] : outputs) {
            QTest::addRow("%s, 480i", name) << output << "480i.mpg" << QSize(720, 480);
            QTest::addRow("%s, 1080i", name) << output << "1080i.mpg" << QSize(1920, 1080);
            QTest::addRow("%s, 480p", name) << output << "480p.mpg" << QSize(720, 480);
        }
    }
    void interlacedShowsWithoutCombing()
    {
        QFETCH(VideoOutput, output);
        QFETCH(QString, clip);
        QFETCH(QSize, size);
        QWidget window;
        auto* panel = new QWidget(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        window.resize(size);
        window.move(0, 0);
        MediaPlayer player(std::make_unique<MpvBackend>(output));
        player.setDisplay(displayIn(panel));
        player.setFileName(QFile::encodeName(m_clips.filePath(clip)));
        player.Open();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // 29.97 frames a second: the length is the file's frame count.
        QCOMPARE(player.Length(), length);
        // What the screen shows of it: a 1080i window is larger than the test's screen.
        const auto shot = [&] {
            const QRect shown = QRect(panel->mapToGlobal(QPoint(0, 0)), size) & QGuiApplication::primaryScreen()->geometry();
            return QGuiApplication::primaryScreen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height()).toImage();
        };
        for (const int unit : {10, 11, 30}) {
            player.setPosition(unit);
            QCOMPARE(player.Position(), unit);
            // Drawn by the next paints.
            QTRY_VERIFY_WITH_TIMEOUT(showsStripes(shot()), 5000);
            QTest::qWait(300);
            const double teeth = combing(shot());
            QVERIFY2(teeth < 1.0, qPrintable(QStringLiteral("%1 % combed at unit %2").arg(teeth).arg(unit)));
        }
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(player.Position() == player.Length(), 10000);
        player.Close();
    }

    // The engine's frames of a progressive file are those it gives with no
    // filter, byte for byte and as many; an interlaced one keeps its count
    // too, each frame one unit, and its teeth are gone.
    void framesAsTheFileHasThem_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<bool>("untouched");
        QTest::newRow("progressive") << "testsrc.mpg" << true;
        QTest::newRow("progressive stripes") << "480p.mpg" << true;
        QTest::newRow("interlaced") << "480i.mpg" << false;
    }
    void framesAsTheFileHasThem()
    {
        QFETCH(QString, clip);
        QFETCH(bool, untouched);
        Engine filtered(true);
        Engine plain(false);
        QVERIFY(filtered.open(m_clips.filePath(clip)));
        QVERIFY(plain.open(m_clips.filePath(clip)));
        // Every frame, and a few units past the last, which show the last.
        int frames = 0;
        double mostTeeth = 0;
        double plainTeeth = 0;
        QImage before;
        for (int unit = 0; unit < length + 3; ++unit) {
            QVERIFY(filtered.seek(unit) && plain.seek(unit));
            const QImage seen = filtered.frame();
            const QImage unfiltered = plain.frame();
            QVERIFY2(!seen.isNull() && !unfiltered.isNull(), qPrintable(QStringLiteral("unit %1").arg(unit)));
            if (untouched)
                QVERIFY2(seen == unfiltered, qPrintable(QStringLiteral("unit %1 changed").arg(unit)));
            // Each frame differs from the one before: the picture moves.
            frames += seen != before;
            before = seen;
            mostTeeth = std::max(mostTeeth, combing(seen));
            plainTeeth = std::max(plainTeeth, combing(unfiltered));
        }
        QCOMPARE(frames, length);
        if (!untouched) {
            QVERIFY2(plainTeeth > 20, qPrintable(QStringLiteral("the clip itself is only %1 % combed").arg(plainTeeth)));
            QVERIFY2(mostTeeth < 1.0, qPrintable(QStringLiteral("%1 % combed").arg(mostTeeth)));
        }
    }
};

QTEST_MAIN(TestDeinterlace)
#include "test_deinterlace.moc"
