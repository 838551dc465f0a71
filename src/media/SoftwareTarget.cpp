// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/SoftwareTarget.h"

#include "media/MpvLibrary.h"

#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kavelo {

namespace {
// Gets a frame from libmpv's software renderer into a QImage whatever its stride or format. render
// takes one of two routes: straight into the image when both suit mpv, otherwise into m_buffer,
// whose pixels are then copied or painted across. Both routes end in renderInPlace, which hands
// mpv the size, format, stride and pointer.
constexpr qsizetype alignment = 64;

bool meetsContract(const QImage& image)
{
    return image.bytesPerLine() % alignment == 0 && reinterpret_cast<std::uintptr_t>(image.constBits()) % alignment == 0;
}

// An image of size and format whose lines start on 64-byte boundaries, in memory of its own.
QImage alignedImage(QSize size, QImage::Format format)
{
    const qsizetype stride = (qsizetype(size.width()) * 4 + alignment - 1) / alignment * alignment;
    void* bytes = std::aligned_alloc(alignment, std::max<qsizetype>(stride * size.height(), alignment));
    if (!bytes)
        return {};
    return QImage(static_cast<uchar*>(bytes), size.width(), size.height(), stride, format, std::free, bytes);
}

// Black in the columns of the window's part of image beside area.
void blackenBeside(QImage& image, QSize visible, QRect area)
{
    if (area.width() == visible.width())
        return;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal ratio = image.devicePixelRatio();
    painter.scale(1 / ratio, 1 / ratio);
    painter.fillRect(QRect(0, 0, area.left(), visible.height()), Qt::black);
    painter.fillRect(QRect(area.right() + 1, 0, visible.width() - area.right() - 1, visible.height()), Qt::black);
}
}

const char* SoftwareTarget::mpvFormat(QImage::Format format)
{
    // With alpha named, mpv writes it opaque, as these formats need; an X11
    // window's premultiplied image then needs no conversion.
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "bgra" : "argb";
    case QImage::Format_RGBX8888:
        return "rgba";
    default:
        return nullptr;
    }
}

void SoftwareTarget::setMovie(QSize decoded, QSize display)
{
    m_decoded = decoded;
    m_display = display;
}

// mpv fits the picture as its aspect.c does (in float), by width unless the
// window is wider than the picture, or smaller than the decoded frame and
// then by height where that fits.
QRect SoftwareTarget::pictureArea(QSize size) const
{
    const QRect whole(QPoint(0, 0), size);
    if (m_decoded.isEmpty() || m_display.isEmpty())
        return whole;
    const int heightByWidth = int(float(size.width()) / m_display.width() * m_display.height());
    const int widthByHeight = int(float(size.height()) / m_display.height() * m_display.width());
    const bool byHeight = (heightByWidth > size.height() || heightByWidth < m_decoded.height()) && widthByHeight <= size.width();
    const QSize picture = byHeight ? QSize(widthByHeight, size.height()) : QSize(size.width(), heightByWidth);
    // Unscaled, libswscale only converts the colours, quickly at any width.
    if (picture.width() % 2 == 0 || picture == m_decoded || picture.width() < 2)
        return whole;
    // A pixel narrower than the height allows, mpv fits it by width.
    const int width = picture.width() - 1;
    return QRect((size.width() - width) / 2, 0, width, size.height());
}

void SoftwareTarget::render(mpv_render_context* render, QImage& image, QSize visible)
{
    visible = visible.boundedTo(image.size());
    if (visible.isEmpty())
        return;
    const QRect area = pictureArea(visible);
    const bool writable = mpvFormat(image.format());
    if (writable && area.x() == 0 && meetsContract(image)) {
        renderInPlace(render, image, area.size());
        blackenBeside(image, visible, area);
        return;
    }
    const QImage::Format format = writable ? image.format() : QImage::Format_RGB32;
    if (m_buffer.size() != area.size() || m_buffer.format() != format)
        m_buffer = alignedImage(area.size(), format);
    if (m_buffer.isNull())
        return;
    renderInPlace(render, m_buffer, m_buffer.size());
    blackenBeside(image, visible, area);
    if (writable) {
        const qsizetype line = qsizetype(area.width()) * 4;
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(image.scanLine(y) + area.x() * 4, m_buffer.constScanLine(y), line);
        return;
    }
    m_buffer.setDevicePixelRatio(image.devicePixelRatio());
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(area.topLeft()) / image.devicePixelRatio(), m_buffer);
}

void SoftwareTarget::renderInPlace(mpv_render_context* render, QImage& image, QSize size)
{
    int pixels[2] = {size.width(), size.height()};
    size_t stride = image.bytesPerLine();
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, pixels},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>(mpvFormat(image.format()))},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    libmpv().render_context_render(render, params);
}

} // namespace kavelo
