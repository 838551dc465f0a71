// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class QWidget;

namespace kavelo {

// Hides the pointer over a widget once the hand has left it alone for a
// while, and only while mayHide says so: a movie that plays is watched, not
// pointed at.
class IdlePointer final : public QObject {
public:
    static constexpr std::chrono::milliseconds idle{2000};

    IdlePointer(QWidget& widget, std::function<bool()> mayHide);

    // The hand moved, pressed or typed: the pointer shows, and the wait starts over.
    void wake();
    // What mayHide says may have changed.
    void follow();
    bool hidden() const { return m_hidden; }

private:
    void show();

    QWidget& m_widget;
    const std::function<bool()> m_mayHide;
    QTimer m_wait;
    bool m_hidden = false;
};

} // namespace kavelo
