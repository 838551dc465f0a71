// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <optional>

class QDBusPendingCallWatcher;
struct xcb_connection_t;

namespace kavelo {

// Keeps the screen awake while asked to, by both ways a Linux desktop offers:
// the X server's MIT-SCREEN-SAVER suspend (which also holds off its power
// saving and bare window managers' blanking), and the session bus's
// org.freedesktop.ScreenSaver (KDE, Xfce, LXQt, GNOME's proxy). Either may be
// missing; then it is simply not used. Bus calls never wait for the answer.
class ScreenSaverInhibitor final : public QObject {
public:
    explicit ScreenSaverInhibitor(QObject* parent = nullptr);
    // Lets the screen sleep again.
    ~ScreenSaverInhibitor() override;

    void setInhibited(bool inhibited);

private:
    void suspendX11(bool suspend);
    void inhibitOnBus();
    void uninhibitOnBus();

    bool m_inhibited = false;
    // Null without an X server that has the extension.
    xcb_connection_t* m_x11 = nullptr;
    // The service's cookie while it holds our inhibition.
    std::optional<uint> m_cookie;
    // The Inhibit call whose answer has not come yet.
    QDBusPendingCallWatcher* m_inhibitPending = nullptr;
};

} // namespace kavelo
