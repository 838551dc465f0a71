// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/SoftwareTarget.h"
#include "media/VideoOutput.h"

#include <QPointer>
#include <QWindow>
#include <atomic>
#include <memory>

class QBackingStore;
class QMouseEvent;
class QOffscreenSurface;
class QOpenGLContext;
struct mpv_handle;
struct mpv_render_context;

namespace kavelo {

// The native window the picture is drawn in, to be embedded filling the
// display panel. It holds libmpv's render context, from its start to its end.
// The picture fills the window at the movie's shape, centred, at the
// device's resolution; it is drawn when a new frame comes and when the window
// is exposed or resized, so a paused movie follows the window too. While the
// window is hidden each frame is still taken (mpv would otherwise wait for
// it) but not drawn; for OpenGL the context can be made current on an
// offscreen surface for that, and so the render context can be freed whether
// or not the window was ever shown.
// Mouse events go on to the panel and keys to the panel's window, as if
// this window were not there.
class VideoSurface final : public QWindow {
    Q_OBJECT

public:
    // Draws mpv's picture by output where it can, else by software; its
    // input goes on to mouse (the panel it fills) and keys (its window).
    VideoSurface(mpv_handle* mpv, VideoOutput output, QObject* mouse, QObject* keys);
    // The core must still exist.
    ~VideoSurface() override;
    // Takes a new frame if mpv has one: drawn when shown, skipped when hidden.
    void takeFrame();
    // Frames drawn on screen so far.
    int framesDrawn() const { return m_framesDrawn; }
    // The movie's frame as decoded and its size on display, empty when not known.
    void setMovie(QSize decoded, QSize display) { m_target.setMovie(decoded, display); }

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool createOpenGL(mpv_handle* mpv);
    void createSoftware(mpv_handle* mpv);
    void draw();
    void drawOpenGL(bool shown);
    void drawSoftware(bool shown);
    bool startsDoubleClick(const QMouseEvent& press);
    static void onUpdate(void* surface);

    QPointer<QObject> m_mouse;
    QPointer<QObject> m_keys;
    VideoOutput m_output;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_offscreen;
    std::unique_ptr<QBackingStore> m_store;
    SoftwareTarget m_target;
    mpv_render_context* m_render = nullptr;
    std::atomic<bool> m_updatePosted = false;
    int m_framesDrawn = 0;
    Qt::MouseButton m_lastPressButton = Qt::NoButton;
    ulong m_lastPressTime = 0;
    QPoint m_lastPressAt;
};

} // namespace kavelo
