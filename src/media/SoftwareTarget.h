// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

struct mpv_render_context;

namespace kavelo {

// Draws libmpv's software renderer's frames into images. Its render.h asks
// of a target a pointer and a stride that are multiples of 64, and every byte
// up to pointer + stride × height writable: libswscale writes whole blocks,
// past the end of a line, and past the end of the image after the last one
// (a window 600 pixels wide corrupted the heap). A window's own image has
// lines of width × 4 bytes: it meets that only at widths that are multiples
// of 16 and on an aligned address. Any other image, or one of a format mpv
// cannot write (an X11 window's is premultiplied ARGB), is drawn through a
// buffer of ours that meets it, kept from frame to frame, then copied.
class SoftwareTarget {
public:
    // mpv's name for the byte layout of a 32-bit image format it can write; null for others.
    static const char* mpvFormat(QImage::Format format);

    // Renders the current frame into image at its top left, writing nothing outside it.
    void render(mpv_render_context* render, QImage& image);

private:
    // Draws into image's own bytes, which must meet the contract above.
    static void renderInPlace(mpv_render_context* render, QImage& image);

    QImage m_buffer;
};

} // namespace kavelo
