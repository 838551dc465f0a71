// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <functional>

class QWindow;

namespace kavelo {

// Where the media device's picture goes. The engine makes its surface, a
// native window, with the first open; embed puts it into the video window,
// which may end it before the engine goes. The surface's mouse input goes on
// to mouse at the same coordinates, a second press in time as a
// double-click, and its keys to keys.
struct VideoDisplay {
    std::function<void(QWindow* surface)> embed;
    QPointer<QObject> mouse;
    QPointer<QObject> keys;
};

} // namespace kavelo
