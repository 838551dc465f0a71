// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "system/SettingsFiles.h"

#include <memory>

namespace kavelo {

class Core;
class DesktopLink;
class MediaBackend;
class ProgramSettings;
class TForm1;
class TForm2;

// What the program asks of the application object before any window exists.
void setUpApplication();

// The program put together: the core, the list window, the video window and
// the desktop's parts, built in the order the start has them and taken down
// in the order the end needs.
class Program {
public:
    // Both windows are built, and the list window's creation handler reads
    // the settings from settingsFiles.read into them and the core; then the
    // desktop learns of both, and from then on every change reaches
    // settingsFiles.write.
    Program(std::unique_ptr<MediaBackend> backend, SettingsFiles settingsFiles);
    ~Program();

    Core& core() const { return *m_core; }
    TForm1& listWindow() const { return *m_list; }
    TForm2& videoWindow() const { return *m_video; }

private:
    // The list window's close, run once: the settings written and the movie
    // closed; then, after the handler that asked for it, the screen may sleep
    // again, the player leaves the bus and the icon leaves the notification
    // area. A failure shows its box. Tells whether the program is closed.
    bool closeSequence();

    std::unique_ptr<Core> m_core;
    std::unique_ptr<TForm1> m_list;
    std::unique_ptr<TForm2> m_video;
    std::unique_ptr<ProgramSettings> m_settings;
    std::unique_ptr<DesktopLink> m_desktop;
};

} // namespace kavelo
