// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MediaPlayer.h"
#include "PlaybackController.h"
#include "PlaylistModel.h"
#include "SettingsFiles.h"
#include "SettingsSaver.h"

#include <QByteArrayList>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

namespace Ui {
class TForm1;
}
class QSystemTrayIcon;

namespace kavelo {

class Mpris;
class ScreenSaverInhibitor;
class TForm2;

// The list window: the playlist, its menus and keys, the video window and
// the settings; playback goes by PlaybackController. Its handlers are spread
// over one file per concern.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window, runs its creation handler with the settings read
    // from settingsFiles, then builds the video window at its saved place.
    TForm1(std::unique_ptr<MediaBackend> backend, SettingsFiles settingsFiles);
    ~TForm1() override;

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

    // Playback's rules and commands, for every window and the desktop's controls.
    PlaybackController& playback() const { return *m_playback; }
    // The entry started last, -1 when none is.
    int playIndex() const { return m_playback->playIndex(); }
    const MediaPlayer& player() const { return MPlay1; }
    // Index of the selected entry, -1 when none is selected.
    int selectedIndex() const;
    // The entries in list order; null once the close sequence has run.
    const PlaylistModel* playlist() const { return PathList.get(); }
    // The video window; it lives as long as this one.
    TForm2& videoWindow() const { return *Form2; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // adding.cpp: files and folders dropped anywhere on the window
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // startup.cpp
    void FormCreate();
    void Exit1Click();
    void FormClose();
    // Connects every menu item, the list's double-click, keys and context menu, and the poll to their handlers.
    void bindCommands();

    // adding.cpp
    // Adds each in order as AddFile does; the list takes each run of movies in one insertion.
    void AddFiles(QByteArrayList paths);

    // editing.cpp
    // Selects entry i; an index that names no entry leaves none selected.
    void selectEntry(int i);

    // playback.cpp
    // Opens the movie in the video window, fitted to its picture, and plays it.
    void PlayFile(const QByteArray& fullPath);
    // After Qt has flipped the check mark of Disp1: shows or hides the open movie's window.
    void Disp1Click();
    // The option Disp1 by what it does.
    bool videoHidden() const;

    // menus.cpp
    void Hide1Click();
    void DispHide1Click();

    // tray.cpp
    void addTrayIcon();
    void removeTrayIcon();

    // desktop.cpp
    // From the video window's creation on, the desktop learns how playback stands.
    void linkDesktop();
    // A movie plays and its window is there to be seen: the screen stays awake.
    bool playingInView() const;
    // Tells the screen saver and the desktop's player controls how playback stands now.
    void updateDesktop();
    // At the close: the screen may sleep again and the player leaves the bus.
    void unlinkDesktop();

    // settings.cpp
    // The items of Opt1 in menu order, as Settings::options holds them.
    std::array<QAction*, 4> optionItems() const;
    void readSettings();
    // What the settings file is to hold now.
    Settings currentSettings() const;
    // From the end of the start on, every edit of the playlist and every option reaches the settings file soon.
    void saveSettingsOnChange();
    void writeSettingsWhenSessionEnds();

    // Where the settings are read and written, chosen once at start.
    const SettingsFiles settingsFiles;
    // The entries, folder part and display name together; ListBox1 shows
    // them. Released by the close sequence: null from then on means closed.
    std::unique_ptr<PlaylistModel> PathList;
    int DispLeft = 0;
    int DispTop = 0;
    MediaPlayer MPlay1;
    // PlayIndex and the rules of playback; built once the menu's options are.
    std::unique_ptr<PlaybackController> m_playback;
    QTimer Timer1;

    // The parts described in Kavelomain.ui, under their names there.
    std::unique_ptr<Ui::TForm1> ui;
    QSystemTrayIcon* m_trayIcon = nullptr;
    // The file chosen last in the open dialog, offered again when it next opens.
    QByteArray m_lastOpened;
    // desktop.cpp: changes during one handler come to the desktop once, after it.
    QTimer m_desktopUpdate;
    std::unique_ptr<ScreenSaverInhibitor> m_screenSaver;
    std::unique_ptr<Mpris> m_mpris;
    // The list window's frame when it was hidden: a hidden window has none to report.
    std::optional<QRect> m_frameWhenHidden;
    // Declared late so it goes early: the video surface before the engine
    // drawing into it, the window before what watches it.
    std::unique_ptr<TForm2> Form2;
    // Declared last so it goes first, before all it gathers the settings from.
    SettingsSaver m_settingsSaver;
};

// What the program asks of the application object before any window exists.
void setUpApplication();
// The font of every window and menu (menus.cpp).
QFont windowFont();
// Shows a window and brings it to the front (menus.cpp).
void showInFront(QWidget* window);

} // namespace kavelo
