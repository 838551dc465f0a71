// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Options.h"

#include <QByteArrayList>
#include <QPoint>
#include <QSize>
#include <QString>

namespace kavelo {

// What the settings file carries from one run to the next, with the values a
// missing key reads as.
struct Settings {
    // The list window's frame and the video window's top left, in screen
    // pixels. A size as read may be anything an int holds.
    QPoint listPlace{50, 50};
    QSize listSize{250, 150};
    QPoint videoPlace{50, 50};
    OptionValues options = defaultOptions;
    // Full paths in playlist order. As read, an empty one stands for a run of
    // missing entries, which AddFiles refuses with one box.
    QByteArrayList playlist;
};

// The settings in fileName, which exists; a missing key or an unusable value
// reads as its default.
Settings readSettingsFile(const QString& fileName);

// Whether a write sets the window places, or adds them only where the file
// has none yet, so that a new file gets its keys in the order the close writes.
enum class WindowPlaces { write, addWhereMissing };

// Writes settings into fileName, which is made, with its folders, when
// missing: every key in the order a new file gets them, each key already
// there given its new value where it stands, every other line left as it is.
// The file is replaced as a whole, or not touched when it holds all of it
// already. Raises "<file> に書き込めません" when the system refuses.
void writeSettingsFile(const QString& fileName, const Settings& settings, WindowPlaces places);

} // namespace kavelo
