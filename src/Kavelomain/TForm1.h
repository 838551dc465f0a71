// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayList>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TForm1;
}
class QSystemTrayIcon;

namespace kavelo {

class Core;

// The list window: the playlist, its menus and keys, the options and the
// tray icon, over the core. Its handlers are spread over one file per concern.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window; its creation handler reads the settings in
    // settingsFile. closeSequence is what the window's close runs; a failure
    // keeps the window open.
    TForm1(Core& core, QString settingsFile, std::function<void()> closeSequence);
    ~TForm1() override;

    // startup.cpp: the creation handler, run once the window exists; a
    // failure shows its box, and the window is complete all the same.
    void FormCreate();

    // editing.cpp
    void Delete1Click();
    void DelAll1Click();
    void Up1Click();
    void Down1Click();

    // adding.cpp
    void AddFile(const QByteArray& path);
    void AddFolder(const QByteArray& folder);
    void WMDropFiles(const QByteArrayList& names);
    void Open1Click();

    // playback.cpp
    void ListBox1DblClick();
    void Timer1Timer();

    // menus.cpp
    void ListBox1KeyDown(int& key, int shift);

    // tray.cpp
    void WMTrayIcon(int mouseMessage);
    // At the close: the icon leaves the notification area.
    void removeTrayIcon();

    // Index of the selected entry, -1 when none is selected.
    int selectedIndex() const;
    // Where the settings put the video window.
    QPoint videoPlace() const { return QPoint(DispLeft, DispTop); }
    // This window's frame, the one it had when hidden while it is.
    QRect frame() const;

signals:
    // DispHide1: the video window is to hide if shown, else show.
    void videoWindowToggled();

protected:
    void closeEvent(QCloseEvent* event) override;
    // adding.cpp: files and folders dropped anywhere on the window
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // startup.cpp
    void Exit1Click();
    void FormClose();
    // Connects every menu item, the list's double-click, keys and context menu, and the poll to their handlers.
    void bindCommands();

    // editing.cpp
    // Selects entry i; an index that names no entry leaves none selected.
    void selectEntry(int i);

    // menus.cpp
    void Hide1Click();
    void DispHide1Click();
    // The option items' check marks mirror the core's options, and set them.
    void mirrorOptions();

    // tray.cpp
    void addTrayIcon();

    // settings.cpp
    void readSettings();
    void writeSettingsWhenSessionEnds();

    Core& m_core;
    const QString m_settingsFile;
    const std::function<void()> m_closeSequence;
    int DispLeft = 0;
    int DispTop = 0;
    QTimer Timer1;

    // The parts described in Kavelomain.ui, under their names there.
    std::unique_ptr<Ui::TForm1> ui;
    QSystemTrayIcon* m_trayIcon = nullptr;
    // The file chosen last in the open dialog, offered again when it next opens.
    QByteArray m_lastOpened;
    // The frame when the window was hidden: a hidden window has none to report.
    std::optional<QRect> m_frameWhenHidden;
};

} // namespace kavelo
