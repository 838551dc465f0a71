// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace kavelo {

class TForm1;

// The player on the session bus as MPRIS2 describes it, so that the desktop's
// "now playing" controls and playerctl find it. Every command goes through
// the list window's media actions. Without a session bus it does nothing.
class Mpris final : public QObject {
public:
    explicit Mpris(TForm1& form);
    ~Mpris() override;

    // The bus name taken, empty when there is none.
    QString serviceName() const { return m_serviceName; }
    // Sends PropertiesChanged for what changed since the last call.
    void refresh();

    TForm1& form;

private:
    QVariantMap m_published;
    QString m_serviceName;
};

} // namespace kavelo
