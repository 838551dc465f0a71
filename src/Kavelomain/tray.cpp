// SPDX-License-Identifier: GPL-3.0-or-later
#include "Kavelomain/TForm1.h"
#include "ui_Kavelomain.h"

#include "widgets/Guarded.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSystemTrayIcon>

namespace kavelo {

namespace {

// The mouse messages of the icon's callback.
constexpr int leftPress = 513;
constexpr int leftDoubleClick = 515;
constexpr int rightPress = 516;
constexpr int middlePress = 519;

// The icon's menu opens beside the pointer, not under it.
constexpr QPoint menuOffset(8, -8);

int mouseMessageOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return leftPress;
    case QSystemTrayIcon::DoubleClick:
        return leftDoubleClick;
    case QSystemTrayIcon::Context:
        return rightPress;
    case QSystemTrayIcon::MiddleClick:
        return middlePress;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return 0;
}

// A StatusNotifierItem host draws the icon's menu itself and may never pass the
// right press on; the older XEmbed tray passes it on and would show a menu we
// had handed it as well as ours.
bool hostShowsMenus()
{
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

} // namespace

void TForm1::addTrayIcon()
{
    m_trayIcon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_trayIcon->setToolTip(QStringLiteral("Kavelo"));
    if (hostShowsMenus())
        m_trayIcon->setContextMenu(ui->PopupMenu2);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { guarded([&] { WMTrayIcon(mouseMessageOf(reason)); }); });
    // Without a notification area nothing shows and nothing is said; Qt adds the icon when one comes.
    m_trayIcon->show();
}

void TForm1::removeTrayIcon()
{
    delete m_trayIcon;
    m_trayIcon = nullptr;
}

void TForm1::WMTrayIcon(int mouseMessage)
{
    if (mouseMessage == rightPress)
        ui->PopupMenu2->popup(QCursor::pos() + menuOffset);
    if (mouseMessage == leftPress)
        Hide1Click();
}

} // namespace kavelo
