#pragma once

#include <QPoint>
#include <QSize>
#include <optional>

class QWidget;

// Puts a top-level window's frame, not only its client area, at topLeft and,
// when given, makes the whole window that size. The frame is known only once
// the window manager has framed the window, so the place is set now and set
// again when the window is first exposed.
void placeFrame(QWidget& window, QPoint topLeft, std::optional<QSize> size = std::nullopt);
