// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/PlacedWindow.h"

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

class Options;
class PlaybackController;
class PlaylistAdder;
class PlaylistModel;

// The list window: the playlist, its menus and keys, the options and the
// tray icon. Its handlers are spread over one file per concern.
class TForm1 : public QMainWindow, public PlacedWindow {
    Q_OBJECT

public:
    // Builds the window over the playlist, what adds to it, the options and
    // the playback. closeSequence is what the window's close runs, once, and
    // tells whether the program is closed: where not, the window stays open.
    TForm1(PlaylistModel& playlist, PlaylistAdder& adder, Options& options, PlaybackController& playback,
           std::function<bool()> closeSequence);
    ~TForm1() override;

    // startup.cpp: the creation handler, run once the window exists: the
    // settings read by readSettings, then the icon. A failure shows its box.
    void FormCreate(const std::function<void()>& readSettings);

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
    // place.cpp: this window's frame, the one it had when hidden while it is.
    QRect savedFrame() const override;
    void restoreFrame(QPoint place, QSize size) override;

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
    bool FormClose();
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

    PlaylistModel& m_playlist;
    PlaylistAdder& m_adder;
    Options& m_options;
    PlaybackController& m_playback;
    const std::function<bool()> m_closeSequence;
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
