// SPDX-License-Identifier: GPL-3.0-or-later
#include "VideoOutput.h"

#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace kavelo {

namespace {
bool isSoftwareRasteriser(const QByteArray& renderer)
{
    const QByteArray name = renderer.toLower();
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "software renderer",
                                 "gdi generic", "basic render driver"}) {
        if (name.contains(software))
            return true;
    }
    return false;
}

// A system without a GPU's device node can only emulate OpenGL: asking the
// driver, which loads it (a tenth of a second and tens of MiB), is not needed.
bool withoutGpu()
{
#ifdef Q_OS_LINUX
    return !QFileInfo::exists(QStringLiteral("/dev/dri")) && !QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
#else
    return false;
#endif
}
}

VideoOutput suitedVideoOutput()
{
    static const VideoOutput suited = [] {
        if (withoutGpu())
            return VideoOutput::Software;
        QOpenGLContext context;
        QOffscreenSurface surface;
        if (!context.create())
            return VideoOutput::Software;
        surface.setFormat(context.format());
        surface.create();
        if (!context.makeCurrent(&surface))
            return VideoOutput::Software;
        const QByteArray renderer(reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
        context.doneCurrent();
        return isSoftwareRasteriser(renderer) ? VideoOutput::Software : VideoOutput::OpenGL;
    }();
    return suited;
}

} // namespace kavelo
