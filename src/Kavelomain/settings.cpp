// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm1.h"
#include "ui_Kavelomain.h"

#include "Errors.h"
#include "TForm2.h"
#include "WindowPlace.h"

#include <QApplication>
#include <QFileInfo>
#include <QSessionManager>

namespace kavelo {

std::array<QAction*, 4> TForm1::optionItems() const
{
    return {ui->Next1, ui->Rep1, ui->Snd1, ui->Disp1};
}

void TForm1::readSettings()
{
    if (!QFileInfo(settingsFiles.read).isFile())
        return;
    Settings saved = readSettingsFile(settingsFiles.read);
    placeFrame(*this, saved.listPlace, saved.listSize);
    DispLeft = saved.videoPlace.x();
    DispTop = saved.videoPlace.y();
    for (size_t i = 0; i < saved.options.size(); ++i)
        optionItems()[i]->setChecked(saved.options[i]);
    AddFiles(std::move(saved.playlist));
}

Settings TForm1::currentSettings() const
{
    Settings now;
    const QRect place = isVisible() || !m_frameWhenHidden ? frameBounds(*this) : *m_frameWhenHidden;
    now.listPlace = place.topLeft();
    now.listSize = place.size();
    now.videoPlace = Form2 ? frameBounds(*Form2).topLeft() : QPoint(DispLeft, DispTop);
    for (size_t i = 0; i < now.options.size(); ++i)
        now.options[i] = optionItems()[i]->isChecked();
    now.playlist = PathList->fullPaths();
    return now;
}

void TForm1::saveSettingsOnChange()
{
    // Nothing is saved once the close sequence has run.
    const auto changed = [this] {
        if (PathList)
            m_settingsSaver.changed();
    };
    connect(PathList.get(), &QAbstractItemModel::rowsInserted, this, changed);
    connect(PathList.get(), &QAbstractItemModel::rowsRemoved, this, changed);
    connect(PathList.get(), &QAbstractItemModel::dataChanged, this, changed);
    connect(PathList.get(), &QAbstractItemModel::modelReset, this, changed);
    for (QAction* item : optionItems())
        connect(item, &QAction::toggled, this, changed);
}

void TForm1::writeSettingsWhenSessionEnds()
{
    // The session may end the program without a close; the window places must not be lost.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (PathList)
            guarded([this] { m_settingsSaver.saveNow(); });
    });
}

} // namespace kavelo
