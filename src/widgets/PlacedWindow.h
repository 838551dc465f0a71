// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kavelo {

// A window whose place the settings keep from one run to the next.
class PlacedWindow {
public:
    // The frame to keep, in screen pixels: for a window that cannot show its
    // own now (hidden, full screen), the one it had before.
    virtual QRect savedFrame() const = 0;
    // Where the settings put the frame; a window that takes its size from
    // elsewhere keeps only the place. A size as read may be anything an int holds.
    virtual void restoreFrame(QPoint place, QSize size) = 0;

protected:
    ~PlacedWindow() = default;
};

} // namespace kavelo
