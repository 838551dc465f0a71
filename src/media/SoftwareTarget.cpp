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
    // Rounds the line up to whole blocks: a width of 600 needs 2400 bytes and gets a stride of
    // 2432.
    const qsizetype stride = (qsizetype(size.width()) * 4 + alignment - 1) / alignment * alignment;
    void* bytes = std::aligned_alloc(alignment, std::max<qsizetype>(stride * size.height(), alignment));
    if (!bytes)
        return {};
    // QImage does not own memory passed to it, so it is given std::free to call on bytes once its
    // last copy goes.
    return QImage(static_cast<uchar*>(bytes), size.width(), size.height(), stride, format, std::free, bytes);
}
}

const char* SoftwareTarget::mpvFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
        // RGB32 is one 32-bit number with blue lowest, so its bytes run B, G, R, unused on a
        // little-endian machine.
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "bgr0" : "0rgb";
    case QImage::Format_RGBX8888:
        return "rgb0";
    default:
        return nullptr;
    }
}

void SoftwareTarget::render(mpv_render_context* render, QImage& image)
{
    if (image.isNull())
        return;
    const bool writable = mpvFormat(image.format());
    if (writable && meetsContract(image)) {
        renderInPlace(render, image);
        return;
    }
    const QImage::Format format = writable ? image.format() : QImage::Format_RGB32;
    if (m_buffer.size() != image.size() || m_buffer.format() != format)
        m_buffer = alignedImage(image.size(), format);
    if (m_buffer.isNull())
        return;
    renderInPlace(render, m_buffer);
    if (writable) {
        // Only the pixels are copied, not the buffer's padding, since the two strides may differ.
        const qsizetype line = qsizetype(image.width()) * 4;
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(y), m_buffer.constScanLine(y), line);
        return;
    }
    // The painter scales by these ratios: with 2 on image and 1 on the buffer, the frame would
    // come out twice as large.
    m_buffer.setDevicePixelRatio(image.devicePixelRatio());
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), m_buffer);
}

void SoftwareTarget::renderInPlace(mpv_render_context* render, QImage& image)
{
    int pixels[2] = {image.width(), image.height()};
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
