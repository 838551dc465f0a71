// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <optional>

class QDBusPendingCallWatcher;
class QWidget;
struct xcb_connection_t;

namespace kavelo {

// Keeps the screen awake while asked to, by every way a Linux desktop offers,
// each where it is served: the X server's MIT-SCREEN-SAVER suspend (its own
// blanking and power saving), the session bus's screen savers, session
// managers and power managers (KDE, GNOME, Cinnamon, MATE, Xfce, LXQt), and
// xscreensaver without its D-Bus helper. Beginning also wakes a screen that
// went to sleep before playback started without any input. What is missing
// costs nothing; bus calls never wait for the answer.
class ScreenSaverInhibitor final : public QObject {
public:
    // The session manager is told that window, the video, holds the screen.
    explicit ScreenSaverInhibitor(const QWidget& window);
    // Lets the screen sleep again.
    ~ScreenSaverInhibitor() override;

    void setInhibited(bool inhibited);

private:
    // How one bus service keeps our inhibition.
    struct Hold {
        // The service's cookie while it holds our inhibition.
        std::optional<uint> cookie;
        // The Inhibit call whose answer has not come yet.
        QDBusPendingCallWatcher* pending = nullptr;
    };

    void suspendX11(bool suspend);
    void inhibitOnBus(std::size_t service);
    void uninhibitOnBus(std::size_t service);
    void wakeXScreenSaver();

    bool m_inhibited = false;
    const QWidget& m_window;
    // Null without an X server.
    xcb_connection_t* m_x11 = nullptr;
    bool m_x11Suspends = false;
    // One for each service of the table in the .cpp.
    std::array<Hold, 4> m_holds;
    // While xscreensaver runs, it is told of input again and again.
    QTimer m_xscreensaverBeat;
};

} // namespace kavelo
