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
// of 16 and on an aligned address, or when it is made wider than the window.
// Any other image, or one of a format mpv cannot write, is drawn through a
// buffer of ours that meets it, kept from frame to frame, then copied.
// libswscale scales to an odd width in RGB a pixel at a time, five times the
// cost of an even one: a picture mpv would scale to an odd width is drawn a
// pixel narrower, centred, the column beside it black.
class SoftwareTarget {
public:
    // mpv's name for the byte layout of a 32-bit image format it can write; null for others.
    static const char* mpvFormat(QImage::Format format);

    // The movie's frame as decoded and its size on display, once known.
    void setMovie(QSize decoded, QSize display);
    // Renders the current frame into the window's part of image, visible
    // pixels at its top left, writing nothing outside image.
    void render(mpv_render_context* render, QImage& image, QSize visible);

private:
    // The part of a window of size given to mpv: the whole, or one with an even picture width.
    QRect pictureArea(QSize size) const;
    // Draws into image's own bytes, which must meet the contract above.
    static void renderInPlace(mpv_render_context* render, QImage& image, QSize size);

    QImage m_buffer;
    QSize m_decoded;
    QSize m_display;
};

} // namespace kavelo
