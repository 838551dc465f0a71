// SPDX-License-Identifier: GPL-3.0-or-later
#include "Kavelomain/TForm1.h"
#include "ui_Kavelomain.h"

#include "core/PlaybackController.h"
#include "core/PlaylistAdder.h"
#include "core/PlaylistModel.h"
#include "widgets/Guarded.h"
#include "widgets/ModalBoxes.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace kavelo {

namespace {
// How often Timer1Timer looks at the playing movie.
constexpr int pollIntervalMs = 1000;
} // namespace

TForm1::TForm1(PlaylistModel& playlist, PlaylistAdder& adder, Options& options, PlaybackController& playback,
               std::function<bool()> closeSequence)
    : m_playlist(playlist), m_adder(adder), m_options(options), m_playback(playback),
      m_closeSequence(std::move(closeSequence)), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    ui->ListBox1->setModel(&m_playlist);
    // The list makes its first row current when it gets the focus, and the
    // next one when the current one goes, selecting neither: a screen reader
    // would then call a row the one in hand that Enter does not play.
    connect(ui->ListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        QItemSelectionModel* selection = ui->ListBox1->selectionModel();
        if (current.isValid() && !selection->isSelected(current))
            selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    });
    m_playback.setSelection([this] { return selectedIndex(); });
    connect(&m_playback, &PlaybackController::entryShown, this, &TForm1::selectEntry);
    connect(&m_adder, &PlaylistAdder::refused, this, [](const QString& message) { modalBoxes().message(message); });
    mirrorOptions();
    setAcceptDrops(true);
    // Found by its name, as the parts of the .ui are.
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setParent(this);
    bindCommands();
    Timer1.start(pollIntervalMs);
    // The settings place this window before it is first shown.
    winId();
}

TForm1::~TForm1()
{
    // The playback outlives this window: its rules no longer ask it for the selection.
    m_playback.setSelection([] { return -1; });
}

void TForm1::FormCreate(const std::function<void()>& readSettings)
{
    guarded([&] {
        readSettings();
        addTrayIcon();
    });
}

bool TForm1::FormClose()
{
    return m_closeSequence();
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

} // namespace kavelo
