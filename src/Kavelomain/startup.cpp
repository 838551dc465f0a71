#include "TForm1.h"
#include "ui_Kavelomain.h"

#include "Errors.h"
#include "Mpris.h"
#include "ScreenSaverInhibitor.h"
#include "TForm2.h"

#include <QApplication>
#include <QCloseEvent>

void setUpApplication()
{
    Q_INIT_RESOURCE(kavelo);
    QApplication::setApplicationDisplayName(QString());
    // Only the list window's close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kavelo.svg")));
    QApplication::setFont(windowFont());
    // Window managers and compositors find the desktop entry, and its icon, by this name.
    QApplication::setDesktopFileName(QStringLiteral("kavelo"));
}

namespace {
// How often Timer1Timer looks at the playing movie.
constexpr int pollIntervalMs = 1000;
} // namespace

TForm1::TForm1(std::unique_ptr<MediaBackend> backend)
    : MPlay1(std::move(backend)), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    PathList = std::make_unique<PlaylistModel>();
    ui->ListBox1->setModel(PathList.get());
    PlayIndex = -1;
    setAcceptDrops(true);
    bindCommands();
    Timer1.start(pollIntervalMs);
    // The settings place this window before it is first shown.
    winId();
}

TForm1::~TForm1() = default;

KaveloWindows::KaveloWindows(std::unique_ptr<MediaBackend> backend, SettingsFiles settingsFiles)
    : form1(std::make_unique<TForm1>(std::move(backend)))
{
    form1->settingsFiles = std::move(settingsFiles);
    form1->AfterConstruction();
    form2 = std::make_unique<TForm2>(form1->MPlay1, *form1->ui->Snd1, QPoint(form1->DispLeft, form1->DispTop));
    form1->setVideoWindow(form2.get());
}

KaveloWindows::~KaveloWindows() = default;

void TForm1::AfterConstruction()
{
    guarded([this] { FormCreate(); });
}

void TForm1::FormCreate()
{
    writeSettingsWhenSessionEnds();
    readSettings();
    addTrayIcon();
}

void TForm1::FormClose()
{
    writeSettings();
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
    if (!m_closed) {
        const bool done = guarded([this] { FormClose(); });
        m_closed = m_closed || done;
    }
    if (!m_closed) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}
