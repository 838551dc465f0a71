// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/Mpris.h"

#include <QObject>
#include <QTimer>
#include <memory>

class QWidget;

namespace kavelo {

class PlaybackController;
class ScreenSaverInhibitor;

// The program as the desktop sees it: the media keys on either window, the
// screen kept awake while a movie plays in view, and the player controls of
// MPRIS. Changes during one handler come to the desktop once, after it. At
// its end the screen may sleep again and the player leaves the bus.
class DesktopLink final : public QObject {
public:
    DesktopLink(PlaybackController& playback, QWidget& listWindow, QWidget& videoWindow, Mpris::Window window);
    ~DesktopLink() override;

private:
    // A movie plays and its window is there to be seen: the screen stays awake.
    bool playingInView() const;
    // Tells the screen saver and the desktop's player controls how playback stands now.
    void update();

    PlaybackController& m_playback;
    QWidget& m_videoWindow;
    QTimer m_update;
    std::unique_ptr<ScreenSaverInhibitor> m_screenSaver;
    std::unique_ptr<Mpris> m_mpris;
};

} // namespace kavelo
