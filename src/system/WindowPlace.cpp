/*
 * Places a window by its frame, although QWidget::resize() takes the client size. placeFrame()
 * applies the place at once and, for a window not yet visible, leaves a FramePlacer that applies
 * it again at the first exposure and then deletes itself.
 */
#include "WindowPlace.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <limits>

namespace {

// A saved size may be anything an int holds.
int saturatedDifference(int a, int b)
{
    // Subtracted in 64 bits and clamped, as the smallest int minus a frame width would overflow an
    // int.
    return static_cast<int>(std::clamp<qint64>(qint64(a) - b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void apply(QWidget& window, QPoint topLeft, std::optional<QSize> size)
{
    if (size) {
        const QSize frame = window.frameGeometry().size() - window.size();
        // With a frame 10 wider than the client area, a wanted width of 400 resizes the client to
        // 390.
        window.resize(saturatedDifference(size->width(), frame.width()), saturatedDifference(size->height(), frame.height()));
    }
    window.move(topLeft);
}

class FramePlacer final : public QObject {
public:
    FramePlacer(QWidget& window, QPoint topLeft, std::optional<QSize> size)
        : QObject(&window), m_window(window), m_topLeft(topLeft), m_size(size)
    {
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_window.windowHandle()->isExposed()) {
            // Removed before apply(), so that events caused by the resize and move cannot come
            // back here.
            watched->removeEventFilter(this);
            apply(m_window, m_topLeft, m_size);
            deleteLater();
        }
        return false;
    }

private:
    QWidget& m_window;
    QPoint m_topLeft;
    std::optional<QSize> m_size;
};

} // namespace

void placeFrame(QWidget& window, QPoint topLeft, std::optional<QSize> size)
{
    // The platform window must exist for the first exposure to be seen.
    window.winId();
    apply(window, topLeft, size);
    if (!window.isVisible())
        new FramePlacer(window, topLeft, size);
}
