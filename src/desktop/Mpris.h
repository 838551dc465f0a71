// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace kavelo {

class PlaybackController;

// The player on the session bus as MPRIS2 describes it, so that the desktop's
// "now playing" controls and playerctl find it. Every command goes through
// playback's own. Without a session bus it does nothing.
class Mpris final : public QObject {
public:
    // What the desktop may ask of the program's windows.
    struct Window {
        std::function<void()> raise;
        std::function<void()> quit;
    };

    Mpris(PlaybackController& playback, Window window);
    ~Mpris() override;

    // Sends PropertiesChanged for what changed since the last call.
    void refresh();

private:
    QVariantMap m_published;
    QString m_serviceName;
};

} // namespace kavelo
