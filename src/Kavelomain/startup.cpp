// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm1.h"
#include "ui_Kavelomain.h"

#include "Errors.h"
#include "Mpris.h"
#include "ScreenSaverInhibitor.h"
#include "TForm2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLibraryInfo>
#include <QTranslator>

// Qt's resources are initialised from outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(kavelo);
}

namespace kavelo {

void setUpApplication()
{
    initResources();
    QApplication::setApplicationDisplayName(QString());
    // Only the list window's close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kavelo.svg")));
    QApplication::setFont(windowFont());
    // Window managers and compositors find the desktop entry, and its icon, by this name.
    QApplication::setDesktopFileName(QStringLiteral("kavelo"));
    // The interface is Japanese whatever the locale, Qt's own dialogs and buttons too; without the translation they stay English.
    auto* qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
}

namespace {
// How often Timer1Timer looks at the playing movie.
constexpr int pollIntervalMs = 1000;
} // namespace

TForm1::TForm1(std::unique_ptr<MediaBackend> backend, SettingsFiles settingsFiles)
    : settingsFiles(std::move(settingsFiles)), MPlay1(std::move(backend)), ui(std::make_unique<Ui::TForm1>()),
      m_settingsSaver(this->settingsFiles.write, [this] { return currentSettings(); })
{
    ui->setupUi(this);
    PathList = std::make_unique<PlaylistModel>();
    ui->ListBox1->setModel(PathList.get());
    m_playback = std::make_unique<PlaybackController>(
        MPlay1, PathList, PlaybackController::Options{ui->Next1, ui->Rep1, ui->Snd1},
        PlaybackController::ListWindow{[this] { return selectedIndex(); }, [this](int i) { selectEntry(i); },
                                       [this](const QByteArray& fullPath) { PlayFile(fullPath); }});
    setAcceptDrops(true);
    // Found by its name, as the parts of the .ui are.
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setParent(this);
    bindCommands();
    Timer1.start(pollIntervalMs);
    // The settings place this window before it is first shown.
    winId();
    // A failure shows its box; the window is complete all the same and the video window follows.
    guarded([this] { FormCreate(); });
    Form2 = std::make_unique<TForm2>(*m_playback, QPoint(DispLeft, DispTop));
    linkDesktop();
    saveSettingsOnChange();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    writeSettingsWhenSessionEnds();
    readSettings();
    addTrayIcon();
}

void TForm1::FormClose()
{
    m_settingsSaver.saveNow();
    if (MPlay1.DeviceID() != 0)
        MPlay1.Close();
    PathList.reset();
    unlinkDesktop();
    removeTrayIcon();
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The close sequence runs once; a later request only lets the window go.
    // One asked for while this one shows its error box may have run meanwhile.
    if (PathList)
        guarded([this] { FormClose(); });
    if (PathList) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

} // namespace kavelo
