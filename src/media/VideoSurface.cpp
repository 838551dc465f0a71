#include "VideoSurface.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QStyleHints>
#include <mpv/render_gl.h>

namespace {
void* procAddress(void*, const char* name)
{
    return reinterpret_cast<void*>(QOpenGLContext::currentContext()->getProcAddress(name));
}
}

VideoSurface::VideoSurface(mpv_handle* mpv, QWidget* panel)
    : m_panel(panel), m_context(std::make_unique<QOpenGLContext>()), m_offscreen(std::make_unique<QOffscreenSurface>())
{
    setSurfaceType(QSurface::OpenGLSurface);
    if (!m_context->create())
        return; // no GL: files with video will not load, the rest still plays
    setFormat(m_context->format());
    m_offscreen->setFormat(m_context->format());
    m_offscreen->create();
    if (!m_context->makeCurrent(m_offscreen.get()))
        return;
    mpv_opengl_init_params gl{procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&m_render, mpv, params) < 0)
        m_render = nullptr;
    else
        mpv_render_context_set_update_callback(m_render, onUpdate, this);
    m_context->doneCurrent();
}

VideoSurface::~VideoSurface()
{
    release();
}

void VideoSurface::release()
{
    if (!m_render)
        return;
    m_context->makeCurrent(m_offscreen.get());
    mpv_render_context_free(m_render);
    m_render = nullptr;
    m_context->doneCurrent();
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
    if (m_render && (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        draw();
}

void VideoSurface::exposeEvent(QExposeEvent*)
{
    draw();
}

void VideoSurface::draw()
{
    if (!m_render)
        return;
    const bool shown = isExposed();
    if (!m_context->makeCurrent(shown ? static_cast<QSurface*>(this) : m_offscreen.get()))
        return;
    const QSize pixels = size() * devicePixelRatio();
    mpv_opengl_fbo fbo{static_cast<int>(m_context->defaultFramebufferObject()), std::max(pixels.width(), 1),
                       std::max(pixels.height(), 1), 0};
    int flip = 1;
    int block = 0; // the GUI thread never waits for a frame's time
    int skip = shown ? 0 : 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_render, params);
    if (shown)
        m_context->swapBuffers(this);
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
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A widget sees the second press of a double-click only as the
        // double-click that follows it; a window gets both.
        if (!m_panel || (mouse->type() == QEvent::MouseButtonPress && startsDoubleClick(*mouse)))
            return true;
        QMouseEvent forwarded(mouse->type(), m_panel->mapFromGlobal(mouse->globalPosition()), mouse->globalPosition(),
                              mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        QCoreApplication::sendEvent(m_panel, &forwarded);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!m_panel)
            return true;
        QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                            key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(m_panel->window(), &forwarded);
        return true;
    }
    default:
        return QWindow::event(event);
    }
}
