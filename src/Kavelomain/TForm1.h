#pragma once

#include "MediaPlayer.h"
#include "PlaylistModel.h"
#include "SettingsFiles.h"

#include <QByteArrayList>
#include <QCursor>
#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <optional>

class Mpris;
class ProfileFile;
class ScreenSaverInhibitor;
class TForm2;
namespace Ui {
class TForm1;
}
class QSystemTrayIcon;

// The list window: the playlist, its menus and keys, playback control and
// the settings. Its handlers are spread over one file per concern.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(std::unique_ptr<MediaBackend> backend);
    ~TForm1() override;

    // Runs the creation handler; called once the constructor has finished.
    void AfterConstruction();
    // The video window, created after this one; the desktop learns of the player from then on (desktop.cpp).
    void setVideoWindow(TForm2* form2);

    // startup.cpp
    void FormCreate();
    void FormClose();
    void Exit1Click();
    // Connects every menu item, the list's double-click, keys and context menu, and the poll to their handlers.
    void bindCommands();

    // editing.cpp
    void Delete1Click();
    void DelAll1Click();
    void Up1Click();
    void Down1Click();
    // Display name of entry i, as bytes.
    QByteArray itemName(int i) const;
    // Folder part followed by display name.
    QByteArray fullPath(int i) const;
    // Index of the selected entry, -1 when none is selected.
    int selectedIndex() const;
    // Selects entry i; an index that names no entry leaves none selected.
    void selectEntry(int i);

    // adding.cpp
    void AddFile(const QByteArray& path);
    // Adds each in order as AddFile does; the list takes each run of movies in one insertion.
    void AddFiles(QByteArrayList paths);
    void AddFolder(const QByteArray& folder);
    void WMDropFiles(const QByteArrayList& names);
    void Open1Click();

    // playback.cpp
    void ListBox1DblClick();
    void PlayFile(const QByteArray& fullPath);
    void Timer1Timer();
    // After Qt has flipped the check mark of Disp1: shows or hides the open movie's window.
    void Disp1Click();

    // menus.cpp
    void Hide1Click();
    void DispHide1Click();
    void ListBox1KeyDown(int& key, int shift);

    // tray.cpp
    void WMTrayIcon(int mouseMessage);
    void addTrayIcon();
    void removeTrayIcon();
    // The pointer's place on the screen; tests put a fixed point here.
    QPoint (*cursorPos)() = &QCursor::pos;

    // desktop.cpp: what media keys and the desktop's player controls do, through the windows' own commands
    void MediaPlayPause();
    void MediaPlay();
    void MediaPause();
    void MediaStop();
    void MediaNext();
    void MediaPrevious();
    // Seeks and plays as the release of a scrub does.
    void MediaSeek(int position);
    // The entry MediaNext or MediaPrevious would start, -1 when there is none.
    int nextEntry() const;
    int previousEntry() const;
    bool repeats() const;
    void setRepeats(bool repeat);
    // A movie plays and its window is there to be seen: the screen stays awake.
    bool playingInView() const;
    // Tells the screen saver and the desktop's player controls how playback stands now.
    void updateDesktop();
    // At the close: the screen may sleep again and the player leaves the bus.
    void unlinkDesktop();

    // settings.cpp
    // An item of Opt1 with its key in the settings file and its setting when the key is missing.
    struct Option {
        QAction* item;
        const char* key;
        bool byDefault;
    };
    // The items of Opt1 in menu order, for the settings reader and writer alike.
    QList<Option> options() const;
    void readSettings();
    void writeSettings();
    void writeSettingsWhenSessionEnds();
    // Where the settings are read and written, chosen once at start.
    SettingsFiles settingsFiles;

    int PlayIndex = -1;
    // The entries, folder part and display name together; ListBox1 shows
    // them. Released by the close sequence.
    std::unique_ptr<PlaylistModel> PathList;
    int DispLeft = 0;
    int DispTop = 0;

    MediaPlayer MPlay1;
    QTimer Timer1;
    TForm2* Form2 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // adding.cpp: files and folders dropped anywhere on the window
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend struct KaveloWindows;

    // The parts described in Kavelomain.ui, under their names there.
    std::unique_ptr<Ui::TForm1> ui;
    bool m_closed = false;
    QSystemTrayIcon* m_trayIcon = nullptr;
    // The file chosen last in the open dialog, offered again when it next opens.
    QByteArray m_lastOpened;
    // desktop.cpp: changes during one handler come to the desktop once, after it.
    QTimer m_desktopUpdate;
    std::unique_ptr<ScreenSaverInhibitor> m_screenSaver;
    std::unique_ptr<Mpris> m_mpris;
    // settings.cpp: the settings file as it was when it last held the playlist, and the list's revision then.
    struct SavedList {
        FileStamp file;
        quint64 revision;
    };
    std::optional<SavedList> m_listInSettings;
    // The settings file holds the playlist as it stands: neither has changed since it was read or written.
    bool settingsHoldTheList() const;
};

// What the program asks of the application object before any window exists.
void setUpApplication();
// The font of every window and menu (menus.cpp).
QFont windowFont();
// Shows a window and brings it to the front (menus.cpp).
void showInFront(QWidget* window);

// Both windows, built in the program's order: the list window completely,
// its creation handler included, then the video window at its saved place.
struct KaveloWindows {
    std::unique_ptr<TForm1> form1;
    // Declared last so it goes first: the video surface before the engine drawing into it.
    std::unique_ptr<TForm2> form2;

    explicit KaveloWindows(std::unique_ptr<MediaBackend> backend, SettingsFiles settingsFiles);
    ~KaveloWindows();
};
