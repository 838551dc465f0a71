// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/SettingsSaver.h"
#include "system/SettingsFiles.h"

#include <QObject>

namespace kavelo {

class Core;
class PlacedWindow;

// The settings file and the program: read into the core and both windows at
// the start, written soon after every change of what it holds, at once at the
// close and when the desktop's session ends the program without one.
class ProgramSettings final : public QObject {
public:
    ProgramSettings(SettingsFiles files, Core& core, PlacedWindow& listWindow, PlacedWindow& videoWindow);

    // Where the file to read is: both windows placed, the options set and its
    // playlist added, each entry refused as an addition is.
    void restore();
    // From now on every edit of the playlist and every option reaches the file soon.
    void saveOnChange();
    // Writes the file now; raises "<file> に書き込めません" when the system refuses.
    void saveNow();

private:
    // What the file is to hold now.
    Settings current() const;

    const QString m_readFile;
    Core& m_core;
    PlacedWindow& m_listWindow;
    PlacedWindow& m_videoWindow;
    // The windows' places as read, what a missing key reads as without a file:
    // the close keeps them where the platform cannot tell them.
    QPoint m_listPlaceRead = Settings().listPlace;
    QPoint m_videoPlaceRead = Settings().videoPlace;
    SettingsSaver m_saver;
};

} // namespace kavelo
