// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/VideoPanel.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace kavelo {

namespace {

// The pointer over the picture is the panel's: the surface is a native
// window of its own, which takes no cursor from the widgets around it.
class CursorFollower final : public QObject {
public:
    CursorFollower(QWidget* panel, QWindow* surface, QObject* owner) : QObject(owner), m_panel(panel), m_surface(surface)
    {
        m_surface->setCursor(m_panel->cursor());
        m_panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::CursorChange && m_surface)
            m_surface->setCursor(m_panel->cursor());
        return false;
    }

private:
    QWidget* m_panel;
    QPointer<QWindow> m_surface;
};

} // namespace

VideoDisplay displayIn(QWidget* panel)
{
    const auto embed = [panel = QPointer<QWidget>(panel)](QWindow* surface) {
        if (!panel)
            return;
        QWidget* container = QWidget::createWindowContainer(surface, panel);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(container);
        new CursorFollower(panel, surface, container);
    };
    return {embed, panel, panel->window()};
}

} // namespace kavelo
