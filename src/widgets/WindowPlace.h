// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>
#include <optional>

class QWidget;

namespace kavelo {

// Puts a top-level window's frame, not only its client area, at topLeft and,
// when given, makes the whole window that size; a place out of reach goes
// onto a screen as frameWithinReach says. The frame is known only once the
// window manager has framed the window, so the place is set now and set
// again each time the frame it reports changes, until it reports a real one.
void placeFrame(QWidget& window, QPoint topLeft, std::optional<QSize> size = std::nullopt);

// Where a frame saved at topLeft, of size, is to go on screens whose available
// areas are given: nowhere else (nothing) while a piece of its title bar, 100
// by 24 pixels, lies in one of them; else wholly inside the area nearest to
// it, as close to its place as it can be, shrunk only where it is larger.
std::optional<QRect> frameWithinReach(QPoint topLeft, QSize size, const QList<QRect>& areas);

// Where a window framed by frame, its frame's top left at topLeft, shows a
// picture of that size in logical pixels, on screens whose available areas
// are given: its client area. That is the picture's size where the frame then
// fits in the area it shares the most with (the nearest, when none), else the
// largest size of the picture's shape whose frame does; a frame that sticks
// out of that area moves the least distance that puts it wholly inside. The
// client is at least 64 pixels on each side, as the area allows.
QRect fittedClient(QPoint topLeft, QSize picture, QMargins frame, const QList<QRect>& areas);

// Sizes and places the window as fittedClient says, now and again once the
// window manager has framed it.
void fitToPicture(QWidget& window, QPoint topLeft, QSize picture);

// The window's frame, as the window manager reports it at this moment: for a
// maximized window the maximized bounds, for a minimized one those it is
// restored to. A hidden window has none to report: it gets Qt's last word,
// which for a window hidden while maximized is its client area alone, so
// whoever hides a window takes its frame first.
QRect frameBounds(const QWidget& window);

// A window's frame and states as they were before it went full screen.
struct WindowedFrame {
    QRect frame;
    Qt::WindowStates states;
};

// Puts the window full screen on the screen that holds its centre: through
// the window manager's full-screen state where it has one, else by covering
// that screen. Returns what it was before.
WindowedFrame enterFullScreen(QWidget& window);

// Out of full screen, back to the states and frame it had before, where they
// are known; else as the window manager restores it.
void leaveFullScreen(QWidget& window, const std::optional<WindowedFrame>& before);

// Whether the platform tells where a window is. Wayland does not: the
// compositor places each window, and Qt reports the place asked for, or its
// screen's top left once the window shows there.
bool platformTellsPlaces();

// Shows a window and brings it to the front.
void showInFront(QWidget* window);

} // namespace kavelo
