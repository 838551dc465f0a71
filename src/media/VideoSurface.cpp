// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/VideoSurface.h"

#include "media/MpvLibrary.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QStyleHints>
#include <mpv/render_gl.h>

namespace kavelo {

namespace {
void* procAddress(void*, const char* name)
{
    return reinterpret_cast<void*>(QOpenGLContext::currentContext()->getProcAddress(name));
}
}

VideoSurface::VideoSurface(mpv_handle* mpv, VideoOutput output, QObject* mouse, QObject* keys)
    : m_mouse(mouse), m_keys(keys), m_output(output)
{
    // Without OpenGL the software renderer still shows the picture.
    if (m_output == VideoOutput::OpenGL && !createOpenGL(mpv))
        m_output = VideoOutput::Software;
    if (m_output == VideoOutput::Software)
        createSoftware(mpv);
    if (m_render)
        libmpv().render_context_set_update_callback(m_render, onUpdate, this);
}

VideoSurface::~VideoSurface()
{
    if (!m_render)
        return;
    if (m_context)
        m_context->makeCurrent(m_offscreen.get());
    libmpv().render_context_free(m_render);
    if (m_context)
        m_context->doneCurrent();
}

bool VideoSurface::createOpenGL(mpv_handle* mpv)
{
    auto context = std::make_unique<QOpenGLContext>();
    if (!context->create())
        return false;
    auto offscreen = std::make_unique<QOffscreenSurface>();
    offscreen->setFormat(context->format());
    offscreen->create();
    if (!context->makeCurrent(offscreen.get()))
        return false;
    mpv_opengl_init_params gl{procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const bool created = libmpv().render_context_create(&m_render, mpv, params) >= 0;
    context->doneCurrent();
    if (!created) {
        m_render = nullptr;
        return false;
    }
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(context->format());
    m_context = std::move(context);
    m_offscreen = std::move(offscreen);
    return true;
}

void VideoSurface::createSoftware(mpv_handle* mpv)
{
    setSurfaceType(QSurface::RasterSurface);
    m_store = std::make_unique<QBackingStore>(this);
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (libmpv().render_context_create(&m_render, mpv, params) < 0)
        m_render = nullptr;
}

// Called on one of mpv's threads: hand over to the GUI thread, once per batch.
void VideoSurface::onUpdate(void* surface)
{
    auto* self = static_cast<VideoSurface*>(surface);
    if (!self->m_updatePosted.exchange(true))
        QMetaObject::invokeMethod(self, [self] { self->takeFrame(); }, Qt::QueuedConnection);
}

void VideoSurface::takeFrame()
{
    m_updatePosted = false;
    if (!m_render || !(libmpv().render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        return;
    draw();
    if (isExposed())
        ++m_framesDrawn;
}

void VideoSurface::exposeEvent(QExposeEvent*)
{
    draw();
}

// A window made smaller is not exposed again: what it kept of the old picture would stay.
void VideoSurface::resizeEvent(QResizeEvent*)
{
    if (isExposed())
        draw();
}

void VideoSurface::draw()
{
    if (!m_render)
        return;
    if (m_output == VideoOutput::OpenGL)
        drawOpenGL(isExposed());
    else
        drawSoftware(isExposed());
}

void VideoSurface::drawOpenGL(bool shown)
{
    if (!m_context->makeCurrent(shown ? static_cast<QSurface*>(this) : m_offscreen.get()))
        return;
    const QSize pixels = size() * devicePixelRatio();
    mpv_opengl_fbo fbo{static_cast<int>(m_context->defaultFramebufferObject()), std::max(pixels.width(), 1),
                       std::max(pixels.height(), 1), 0};
    int flip = 1;
    // mpv hands each frame over at its time (no timing offset), so the GUI thread never waits for it.
    int block = 0;
    int skip = shown ? 0 : 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    libmpv().render_context_render(m_render, params);
    if (shown)
        m_context->swapBuffers(this);
}

void VideoSurface::drawSoftware(bool shown)
{
    const QRect area(QPoint(0, 0), size());
    if (!shown || area.isEmpty()) {
        int skip = 1;
        int block = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        libmpv().render_context_render(m_render, params);
        return;
    }
    // The store as Qt scales the window's size to device pixels, made wider
    // to the next multiple of 16 of those, so that mpv draws into it in place.
    const qreal ratio = devicePixelRatio();
    const auto pixels = [ratio](QSize size) { return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)); };
    QSize store = area.size();
    while (pixels(store).width() % 16 != 0 && store.width() < area.width() + 16)
        store.rwidth() += 1;
    if (m_store->size() != store)
        m_store->resize(store);
    m_store->beginPaint(area);
    // Every raster backing store paints into an image (under X11 one in memory shared with the server).
    QPaintDevice* device = m_store->paintDevice();
    if (device->devType() == QInternal::Image)
        m_target.render(m_render, *static_cast<QImage*>(device), pixels(area.size()));
    m_store->endPaint();
    m_store->flush(area);
}

// The same test by which Qt turns a press into a double-click.
bool VideoSurface::startsDoubleClick(const QMouseEvent& press)
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const QPoint at = press.globalPosition().toPoint();
    const bool second = press.button() == m_lastPressButton &&
                        press.timestamp() - m_lastPressTime < ulong(hints->mouseDoubleClickInterval()) &&
                        (at - m_lastPressAt).manhattanLength() <= hints->mouseDoubleClickDistance();
    // A third press starts over.
    m_lastPressButton = second ? Qt::NoButton : press.button();
    m_lastPressTime = press.timestamp();
    m_lastPressAt = at;
    return second;
}

bool VideoSurface::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // Made from the presses below: Qt gives a child window under X11 both presses of a real double-click but no double-click.
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_mouse)
            return true;
        // A widget sees the second press of a double-click only as the double-click.
        const QEvent::Type type =
            mouse->type() == QEvent::MouseButtonPress && startsDoubleClick(*mouse) ? QEvent::MouseButtonDblClick : mouse->type();
        // Filling the panel, this window has the panel's coordinates.
        QMouseEvent forwarded(type, mouse->position(), mouse->globalPosition(), mouse->button(), mouse->buttons(),
                              mouse->modifiers(), mouse->pointingDevice());
        QCoreApplication::sendEvent(m_mouse, &forwarded);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!m_keys)
            return true;
        QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                            key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(m_keys, &forwarded);
        return true;
    }
    default:
        return QWindow::event(event);
    }
}

} // namespace kavelo
