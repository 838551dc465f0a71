// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/VideoOutput.h"

#include "system/Gpu.h"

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
}

VideoOutput suitedVideoOutput()
{
    static const VideoOutput suited = [] {
        // Where OpenGL can only be emulated, the driver is not asked: that
        // loads it (a tenth of a second and tens of MiB).
        if (!hasGpuDevice())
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
