// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kavelo {

// Clips made at test time, for sizes no shipped clip has.

inline bool makeClip(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A red clip of size, 10 frames: MPEG-1 in a program stream for even sizes,
// MPEG-4 in AVI for odd ones, which MPEG-1 cannot hold.
inline QString redClip(const QTemporaryDir& folder, QSize size, const QString& name)
{
    const bool even = size.width() % 2 == 0 && size.height() % 2 == 0;
    const QString path = folder.filePath(name + (even ? ".mpg" : ".avi"));
    const QString source = QStringLiteral("color=c=red:s=%1x%2:r=25:d=0.4,format=rgb24").arg(size.width()).arg(size.height());
    const QStringList codec = even ? QStringList{"-c:v", "mpeg1video", "-f", "mpeg"} : QStringList{"-c:v", "mpeg4", "-pix_fmt", "yuv420p"};
    return makeClip(QStringList{"-f", "lavfi", "-i", source} + codec + QStringList{path}) ? path : QString();
}

// The rows and columns of shot that hold light text, a subtitle on a dark
// picture; null where there is none.
inline QRect textBounds(const QImage& shot)
{
    QRect bounds;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) > 120)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Whether seen is within tolerance of expected in each of red, green and blue:
// a decoded, converted and scaled picture is never exact.
inline bool nearColour(const QColor& seen, const QColor& expected, int tolerance)
{
    return std::abs(seen.red() - expected.red()) < tolerance && std::abs(seen.green() - expected.green()) < tolerance &&
           std::abs(seen.blue() - expected.blue()) < tolerance;
}

// Blue, with a red strip down its right eighth and a green one along its bottom eighth.
inline QString stripedClip(const QTemporaryDir& folder, QSize size, int seconds = 5)
{
    const QString path = folder.filePath(QStringLiteral("%1x%2-%3s.mpg").arg(size.width()).arg(size.height()).arg(seconds));
    const QString source =
        QStringLiteral("color=c=blue:s=%1x%2:r=25:d=%3,"
                       "drawbox=x=iw*7/8:y=0:w=iw/8:h=ih:color=red:t=fill,"
                       "drawbox=x=0:y=ih*7/8:w=iw*7/8:h=ih/8:color=lime:t=fill")
            .arg(size.width()).arg(size.height()).arg(seconds);
    return makeClip({"-f", "lavfi", "-i", source, "-c:v", "mpeg2video", "-q:v", "2", "-f", "vob", path}) ? path : QString();
}

// What is wrong with shot as the client area showing the whole clip at its
// shape, centred, black beside it; empty when nothing is.
inline QString wholePictureFaults(const QImage& shot, QSize movie)
{
    if (shot.isNull())
        return QStringLiteral("no screenshot");
    const double scale = std::min(double(shot.width()) / movie.width(), double(shot.height()) / movie.height());
    const QSize size(qRound(movie.width() * scale), qRound(movie.height() * scale));
    const QRect picture(QPoint((shot.width() - size.width()) / 2, (shot.height() - size.height()) / 2), size);
    const int inset = 4;
    const int middleX = picture.x() + picture.width() * 2 / 5, middleY = picture.y() + picture.height() * 2 / 5;
    QList<std::pair<QPoint, QColor>> expected{
        {{middleX, middleY}, Qt::blue},
        {{picture.x() + inset, middleY}, Qt::blue},
        {{middleX, picture.y() + inset}, Qt::blue},
        {{picture.right() - inset, middleY}, Qt::red},
        {{picture.right() - inset, picture.bottom() - inset}, Qt::red},
        {{middleX, picture.bottom() - inset}, Qt::green},
    };
    // Black beside the picture, where there is room for it.
    if (picture.x() > 2 * inset)
        expected << std::pair{QPoint(picture.x() / 2, middleY), QColor(Qt::black)}
                 << std::pair{QPoint((picture.right() + shot.width()) / 2, middleY), QColor(Qt::black)};
    if (picture.y() > 2 * inset)
        expected << std::pair{QPoint(middleX, picture.y() / 2), QColor(Qt::black)}
                 << std::pair{QPoint(middleX, (picture.bottom() + shot.height()) / 2), QColor(Qt::black)};
    QStringList faults;
    for (const auto& [at, colour] : expected) {
        const QColor seen = shot.pixelColor(at);
        if (!nearColour(seen, colour, 64))
            faults << QStringLiteral("%1,%2 is %3, not %4").arg(at.x()).arg(at.y()).arg(seen.name(), colour.name());
    }
    return faults.isEmpty() ? QString()
                            : QStringLiteral("%1x%2 client: ").arg(shot.width()).arg(shot.height()) + faults.join(QStringLiteral("; "));
}

} // namespace kavelo
