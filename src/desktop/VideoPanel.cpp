// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/VideoPanel.h"

#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace kavelo {

// Only prepares the embedding; the surface arrives later, when the first load makes it.
VideoDisplay displayIn(QWidget* panel)
{
    // Held weakly, as the panel may be gone by then.
    const auto embed = [panel = QPointer<QWidget>(panel)](QWindow* surface) {
        if (!panel)
            return;
        QWidget* container = QWidget::createWindowContainer(surface, panel);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(container);
    };
    // The window is looked up now, so the panel needs its parent already.
    return {embed, panel, panel->window()};
}

} // namespace kavelo
