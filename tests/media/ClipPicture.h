// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clips.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

// What the screen shows of a test clip's frame (see tests/data/make_clips.sh):
// the clip's colour in the top half, the frame number as eight bars below.
struct ClipPicture {
    QColor colour;
    int frame = -1;

    // The screen's pixels at the top-left of widget, pixels in device pixels; null if not all there.
    static QImage grab(const QWidget& widget, QSize pixels)
    {
        const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
        const QSize size = pixels / widget.devicePixelRatioF();
        QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, origin.x(), origin.y(), size.width(), size.height())
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32);
        return shot.size() == pixels ? shot : QImage();
    }

    // Reads the picture drawn at the top-left of widget, size device pixels large.
    static ClipPicture onScreen(const QWidget& widget, QSize size) { return read(grab(widget, size)); }

    // Reads a frame that fills shot.
    static ClipPicture read(const QImage& shot)
    {
        ClipPicture picture;
        if (shot.isNull())
            return picture;
        const QSize size = shot.size();
        picture.colour = shot.pixelColor(size.width() / 2, size.height() / 4);
        picture.frame = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const QColor bar = shot.pixelColor((2 * bit + 1) * size.width() / 16, 3 * size.height() / 4);
            picture.frame = picture.frame * 2 + (bar.lightness() > 128 ? 1 : 0);
        }
        return picture;
    }

    bool shows(const QColor& expected) const
    {
        return colour.isValid() && kavelo::nearColour(colour, expected, 48);
    }
};
