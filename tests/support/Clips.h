// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>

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

// Whether seen is within tolerance of expected in each of red, green and blue:
// a decoded, converted and scaled picture is never exact.
inline bool nearColour(const QColor& seen, const QColor& expected, int tolerance)
{
    return std::abs(seen.red() - expected.red()) < tolerance && std::abs(seen.green() - expected.green()) < tolerance &&
           std::abs(seen.blue() - expected.blue()) < tolerance;
}

} // namespace kavelo

