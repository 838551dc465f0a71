// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clips.h"
#include "media/MpvCore.h"
#include "media/SoftwareTarget.h"

#include <QtTest>
#include <mpv/client.h>
#include <mpv/render.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace kavelo;

namespace {
// An image laid out as a window's own: lines of width × its pixel's bytes,
// nothing after the last one. A protected page follows it, so a write past its end
// faults at once; the bytes before it hold a pattern that must stay.
class GuardedImage {
public:
    static constexpr uchar pattern = 0xa5;

    explicit GuardedImage(QSize size, QImage::Format format = QImage::Format_RGB32)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t line = size_t(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() / 8;
        const size_t bytes = line * size.height();
        m_length = (bytes + page - 1) / page * page + page;
        m_map = static_cast<uchar*>(mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (m_map == MAP_FAILED)
            qFatal("mmap failed");
        mprotect(m_map + m_length - page, page, PROT_NONE);
        m_start = m_map + m_length - page - bytes;
        memset(m_map, pattern, m_start - m_map);
        image = QImage(m_start, size.width(), size.height(), qsizetype(line), format);
    }
    ~GuardedImage() { munmap(m_map, m_length); }

    bool untouchedBefore() const
    {
        return std::all_of(m_map, m_start, [](uchar byte) { return byte == pattern; });
    }

    QImage image;

private:
    uchar* m_map = nullptr;
    uchar* m_start = nullptr;
    size_t m_length = 0;
};

// Whether image shows colours at the points given as fractions of its size,
// opaque.
bool shows(const QImage& image, const QList<std::pair<QPointF, QColor>>& expected)
{
    for (const auto& [fraction, wanted] : expected) {
        const QPoint at(int(fraction.x() * (image.width() - 1)), int(fraction.y() * (image.height() - 1)));
        const QColor colour = image.pixelColor(at);
        if (!nearColour(colour, wanted, 60) || colour.alpha() != 255) {
            qWarning("%s at %d,%d, not %s", qPrintable(colour.name(QColor::HexArgb)), at.x(), at.y(), qPrintable(wanted.name()));
            return false;
        }
    }
    return true;
}

struct Played {
    int frames = 0;
    bool ended = false;
};

// Plays path as fast as it decodes, each frame rendered into image, or
// into its top left part of window's size; the target told the movie's size
// (square pixels) when given.
Played playInto(const QString& path, QImage& image, QSize movie = {}, QSize window = {})
{
    if (window.isEmpty())
        window = image.size();
    QByteArray refused;
    mpv_handle* mpv = newCore(refused);
    if (!mpv)
        return {};
    mpv_set_property_string(mpv, "untimed", "yes");
    mpv_render_context* render = nullptr;
    mpv_render_param create[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    Played played;
    SoftwareTarget target;
    target.setMovie(movie, movie);
    if (mpv_render_context_create(&render, mpv, create) >= 0) {
        mpv_observe_property(mpv, 1, "eof-reached", MPV_FORMAT_FLAG);
        const QByteArray file = path.toLocal8Bit();
        const char* load[] = {"loadfile", file.constData(), nullptr};
        mpv_command(mpv, load);
        mpv_set_property_string(mpv, "pause", "no");
        QDeadlineTimer deadline(20000);
        while (!played.ended && !deadline.hasExpired()) {
            const mpv_event* event = mpv_wait_event(mpv, 0.005);
            if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
                const auto* property = static_cast<const mpv_event_property*>(event->data);
                played.ended = property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data);
            }
            if (mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME) {
                target.render(render, image, window);
                ++played.frames;
            }
        }
        mpv_render_context_free(render);
    }
    mpv_terminate_destroy(mpv);
    return played;
}
}

class TestSoftwareTarget : public QObject {
    Q_OBJECT

private slots:
    // Every frame lands inside the window's image whatever its size: a width
    // of each class modulo 16, even and odd heights, an image a pixel larger
    // or smaller than the picture (as a scaled screen rounds it), half its
    // size, one far larger than a screen.
    void writesNothingOutsideTheImage_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("target");
        for (int width = 592; width < 608; ++width) {
            const QSize size(width, width % 2 ? 451 : 450);
            QTest::addRow("%dx%d", size.width(), size.height()) << size << size;
        }
        QTest::newRow("odd height, width 8 mod 16") << QSize(600, 451) << QSize(600, 451);
        QTest::newRow("a pixel larger") << QSize(55, 40) << QSize(56, 41);
        QTest::newRow("a pixel smaller") << QSize(152, 100) << QSize(151, 99);
        QTest::newRow("half the picture") << QSize(240, 180) << QSize(200, 150);
        QTest::newRow("tiny") << QSize(24, 16) << QSize(24, 16);
        QTest::newRow("far larger than a screen") << QSize(4088, 2160) << QSize(4088, 2160);
    }
    void writesNothingOutsideTheImage()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, target);
        QTemporaryDir folder;
        const QString clip = redClip(folder, picture, QStringLiteral("clip"));
        QVERIFY(!clip.isEmpty());
        GuardedImage guarded(target);
        const Played played = playInto(clip, guarded.image);
        QVERIFY(played.ended);
        QVERIFY2(played.frames >= 5, qPrintable(QString::number(played.frames)));
        QVERIFY(guarded.untouchedBefore());
        // The picture itself arrived, scaled to fill the image: red near each
        // of its corners (within a pixel of them lies the edge of the picture
        // where the shapes differ by a fraction of one).
        const double near = 2.0 / std::min(target.width(), target.height());
        QVERIFY(shows(guarded.image, {{{near, near}, Qt::red}, {{1 - near, 1 - near}, Qt::red}, {{0.5, 0.5}, Qt::red}}));
    }

    // A window's image in each format a platform may hand over: as it is, or
    // drawn through the buffer when mpv cannot write it. X11 gives opaque
    // windows premultiplied ARGB; a scaled screen's image counts device
    // pixels, and the whole picture must fill it, not a corner.
    void drawsIntoEveryWindowFormat_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("pixelRatio");
        QTest::newRow("RGB32, in place") << QImage::Format_RGB32 << QSize(320, 240) << 1.0;
        QTest::newRow("RGBX8888, in place") << QImage::Format_RGBX8888 << QSize(320, 240) << 1.0;
        QTest::newRow("RGBX8888, unaligned") << QImage::Format_RGBX8888 << QSize(300, 225) << 1.0;
        QTest::newRow("premultiplied ARGB") << QImage::Format_ARGB32_Premultiplied << QSize(320, 240) << 1.0;
        QTest::newRow("premultiplied ARGB, unaligned") << QImage::Format_ARGB32_Premultiplied << QSize(300, 225) << 1.0;
        QTest::newRow("premultiplied ARGB, scale 2") << QImage::Format_ARGB32_Premultiplied << QSize(640, 480) << 2.0;
        QTest::newRow("RGB888") << QImage::Format_RGB888 << QSize(300, 225) << 1.0;
        QTest::newRow("RGB16") << QImage::Format_RGB16 << QSize(320, 240) << 1.0;
    }
    void drawsIntoEveryWindowFormat()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, size);
        QFETCH(qreal, pixelRatio);
        QTemporaryDir folder;
        // Red, its bottom right quarter blue.
        const QString clip = folder.filePath(QStringLiteral("quartered.mpg"));
        QVERIFY(makeClip({"-f", "lavfi", "-i",
                          "color=c=red:s=320x240:r=25:d=1,drawbox=x=iw/2:y=ih/2:w=iw/2:h=ih/2:color=blue:t=fill",
                          "-c:v", "mpeg1video", "-q:v", "2", clip}));
        GuardedImage guarded(size, format);
        guarded.image.setDevicePixelRatio(pixelRatio);
        const Played played = playInto(clip, guarded.image);
        QVERIFY(played.ended);
        QVERIFY2(played.frames >= 5, qPrintable(QString::number(played.frames)));
        QVERIFY(guarded.untouchedBefore());
        QVERIFY(shows(guarded.image, {{{0.05, 0.05}, Qt::red},
                                      {{0.95, 0.05}, Qt::red},
                                      {{0.05, 0.95}, Qt::red},
                                      {{0.45, 0.45}, Qt::red},
                                      {{0.55, 0.55}, Qt::blue},
                                      {{0.95, 0.95}, Qt::blue}}));
    }

    // A picture mpv would scale to an odd width, drawn a pixel narrower:
    // whole, centred, black beside it, nothing outside the image touched; a
    // picture at its own odd width stays whole to its last column. The
    // window's image may be wider than the window, its lines aligned.
    void oddPictureWidthsStayWhole_data()
    {
        QTest::addColumn<QSize>("movie");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("imageWidth");
        QTest::addColumn<QRect>("picture");
        QTest::newRow("1080p fitted to a 1366x768 screen") << QSize(1920, 1080) << QSize(1365, 768) << 1365 << QRect(0, 0, 1364, 767);
        QTest::newRow("the same, the image's lines aligned") << QSize(1920, 1080) << QSize(1365, 768) << 1376 << QRect(0, 0, 1364, 767);
        QTest::newRow("16:9 between bars at the sides") << QSize(640, 360) << QSize(700, 343) << 704 << QRect(46, 0, 608, 342);
        QTest::newRow("at its own odd size") << QSize(321, 241) << QSize(321, 241) << 336 << QRect(0, 0, 321, 241);
    }
    void oddPictureWidthsStayWhole()
    {
        QFETCH(QSize, movie);
        QFETCH(QSize, window);
        QFETCH(int, imageWidth);
        QFETCH(QRect, picture);
        QTemporaryDir folder;
        const QString clip = redClip(folder, movie, QStringLiteral("clip"));
        QVERIFY(!clip.isEmpty());
        GuardedImage guarded(QSize(imageWidth, window.height()), QImage::Format_ARGB32_Premultiplied);
        const Played played = playInto(clip, guarded.image, movie, window);
        QVERIFY(played.ended);
        QVERIFY(guarded.untouchedBefore());
        const QImage& image = guarded.image;
        // Within a pixel of its edges the picture blends into the bars.
        const auto at = [&](int x, int y, QColor wanted) {
            const QColor seen = image.pixelColor(x, y);
            return nearColour(seen, wanted, 60) && seen.alpha() == 255;
        };
        QVERIFY(at(picture.left() + 1, picture.top() + 1, Qt::red));
        QVERIFY(at(picture.right() - 1, picture.bottom() - 1, Qt::red));
        QVERIFY(at(picture.center().x(), picture.center().y(), Qt::red));
        if (picture.width() == window.width()) {
            QVERIFY(at(window.width() - 1, picture.center().y(), Qt::red));
            return;
        }
        // The columns right beside the picture.
        for (int x : {picture.left() - 1, picture.right() + 1})
            if (x >= 0 && x < window.width())
                QVERIFY2(at(x, picture.center().y(), Qt::black), qPrintable(image.pixelColor(x, picture.center().y()).name(QColor::HexArgb)));
    }

    // A movie whose size changes within the file: an elementary stream of
    // two parts, the second wider, played into an image of the first size.
    void followsASizeChangeWithinTheFile()
    {
        QTemporaryDir folder;
        QByteArray stream;
        for (const QSize size : {QSize(600, 450), QSize(712, 480)}) {
            const QString part = folder.filePath(QStringLiteral("%1.m1v").arg(size.width()));
            const QString source = QStringLiteral("color=c=red:s=%1x%2:r=25:d=0.4").arg(size.width()).arg(size.height());
            QVERIFY(makeClip({"-f", "lavfi", "-i", source, "-c:v", "mpeg1video", "-f", "mpeg1video", part}));
            QFile file(part);
            QVERIFY(file.open(QIODevice::ReadOnly));
            stream += file.readAll();
        }
        QFile movie(folder.filePath(QStringLiteral("changes.mpg")));
        QVERIFY(movie.open(QIODevice::WriteOnly) && movie.write(stream) == stream.size());
        movie.close();
        GuardedImage guarded(QSize(600, 450));
        const Played played = playInto(movie.fileName(), guarded.image);
        QVERIFY(played.ended);
        QVERIFY2(played.frames >= 10, qPrintable(QString::number(played.frames)));
        QVERIFY(guarded.untouchedBefore());
    }
};

QTEST_GUILESS_MAIN(TestSoftwareTarget)
#include "test_softwaretarget.moc"
