// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/IdlePointer.h"

#include <QWidget>

namespace kavelo {

// A single-shot timer blanks the widget's cursor when it runs out; input restarts it, and a change
// in mayHide's answer starts or stops it.
IdlePointer::IdlePointer(QWidget& widget, std::function<bool()> mayHide)
    : QObject(&widget), m_widget(widget), m_mayHide(std::move(mayHide))
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(idle);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        if (!m_mayHide())
            return;
        m_widget.setCursor(Qt::BlankCursor);
        m_hidden = true;
    });
}

void IdlePointer::wake()
{
    show();
    if (m_mayHide())
        m_wait.start();
    else
        m_wait.stop();
}

void IdlePointer::follow()
{
    if (!m_mayHide()) {
        m_wait.stop();
        show();
    } else if (!m_hidden && !m_wait.isActive()) {
        // A wait already running keeps its remaining time, so frequent calls cannot put off the
        // hiding.
        m_wait.start();
    }
}

void IdlePointer::show()
{
    // A cursor not blanked here is left alone.
    if (!m_hidden)
        return;
    m_widget.unsetCursor();
    m_hidden = false;
}

} // namespace kavelo
