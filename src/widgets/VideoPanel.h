// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/VideoDisplay.h"

class QWidget;

namespace kavelo {

// The media device's picture in panel: the engine's surface fills it, in a
// container the panel owns; its mouse input goes to the panel and its keys to
// the panel's window, and it shows the panel's pointer.
VideoDisplay displayIn(QWidget* panel);

} // namespace kavelo
