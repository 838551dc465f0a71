#include "WindowPlace.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

void apply(QWidget& window, QPoint topLeft, std::optional<QSize> size)
{
    if (size)
        window.resize(*size - (window.frameGeometry().size() - window.size()));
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
