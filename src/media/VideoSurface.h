#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <memory>

class QMouseEvent;
class QOffscreenSurface;
class QOpenGLContext;
struct mpv_handle;
struct mpv_render_context;

// The native window the picture is drawn in, filling the display panel.
// It holds the GL context and libmpv's render context. The GL context can
// also be made current on an offscreen surface, so frames are taken while
// the window is hidden (mpv would otherwise wait for each one) and the
// render context can be freed whether or not the window was ever shown.
// Mouse events go on to the panel and keys to the panel's window, as if
// this window were not there.
class VideoSurface final : public QWindow {
    Q_OBJECT

public:
    VideoSurface(mpv_handle* mpv, QWidget* panel);
    ~VideoSurface() override;

    // Frees the render context; the core must still exist. Also done on destruction.
    void release();
    // Takes a new frame if mpv has one: drawn when shown, skipped when hidden.
    void takeFrame();

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    void draw();
    bool startsDoubleClick(const QMouseEvent& press);
    static void onUpdate(void* surface);

    QPointer<QWidget> m_panel;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_offscreen;
    mpv_render_context* m_render = nullptr;
    std::atomic<bool> m_updatePosted = false;
    Qt::MouseButton m_lastPressButton = Qt::NoButton;
    ulong m_lastPressTime = 0;
    QPoint m_lastPressAt;
};
