// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Program.h"

#include "app/ProgramSettings.h"
#include "core/Core.h"
#include "desktop/DesktopLink.h"
#include "Kavelodisp/TForm2.h"
#include "Kavelomain/TForm1.h"
#include "media/MpvCore.h"
#include "widgets/Guarded.h"
#include "widgets/WindowPlace.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

// Qt's resources are initialised from outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(kavelo);
}

namespace kavelo {

namespace {

// The font of every window and menu.
QFont windowFont()
{
    QFont font;
    // The design's font where it is installed, else a Japanese UI font of the same height.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic")});
    font.setPixelSize(12);
    return font;
}

} // namespace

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
    prepareProcessForEngine();
    // The interface is Japanese whatever the locale, Qt's own dialogs and buttons too; without the translation they stay English.
    // The file types the open dialog names follow the default locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
}

Program::Program(std::unique_ptr<MediaBackend> backend, SettingsFiles settingsFiles)
{
    m_core = std::make_unique<Core>(std::move(backend));
    m_list = std::make_unique<TForm1>(m_core->playlist(), m_core->adder(), m_core->options(), m_core->playback(),
                                      [this] { return closeSequence(); });
    m_video = std::make_unique<TForm2>(m_core->playback(), m_core->options());
    m_core->setDisplay(m_video->display());
    m_settings = std::make_unique<ProgramSettings>(std::move(settingsFiles), *m_core, *m_list, *m_video);
    m_list->FormCreate([this] { m_settings->restore(); });
    QObject::connect(m_list.get(), &TForm1::videoWindowToggled, m_video.get(), &TForm2::showOrHide);
    m_desktop = std::make_unique<DesktopLink>(m_core->playback(), *m_list, *m_video,
                                              Mpris::Window{[this] { showInFront(m_list.get()); }, [this] { m_list->close(); }});
    m_settings->saveOnChange();
}

Program::~Program()
{
    // The desktop's watch goes before the windows it watches, and the
    // settings before the windows whose places they gather; the video window
    // (and the picture's surface in it) before the engine drawing into it,
    // and the core last, with nothing left to ask it.
    m_desktop.reset();
    m_settings.reset();
    m_video.reset();
    m_list.reset();
    m_core.reset();
}

bool Program::closeSequence()
{
    // A later request only lets the window go. One asked for while this one
    // shows its error box may have run meanwhile.
    if (m_core->isClosed())
        return true;
    guarded([this] {
        m_settings->saveNow();
        m_core->close();
        // Once the handler that asked for the close has returned: it may be the
        // player's Quit on the bus or the icon's own menu, whose objects go here.
        // Where the program ends first, its end takes them down in this order.
        QMetaObject::invokeMethod(
            m_list.get(),
            [this] {
                m_desktop.reset();
                m_list->removeTrayIcon();
            },
            Qt::QueuedConnection);
    });
    return m_core->isClosed();
}

} // namespace kavelo
