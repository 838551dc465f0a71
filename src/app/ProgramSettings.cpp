// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramSettings.h"

#include "core/Core.h"
#include "widgets/Guarded.h"
#include "widgets/PlacedWindow.h"
#include "widgets/WindowPlace.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSessionManager>

namespace kavelo {

ProgramSettings::ProgramSettings(SettingsFiles files, Core& core, PlacedWindow& listWindow, PlacedWindow& videoWindow)
    : m_readFile(std::move(files.read)), m_core(core), m_listWindow(listWindow), m_videoWindow(videoWindow),
      m_saver(std::move(files.write), [this] { return current(); })
{
    // The session may end the program without a close; the window places must not be lost.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (!m_core.isClosed())
            guarded([this] { saveNow(); });
    });
}

void ProgramSettings::restore()
{
    if (!QFileInfo(m_readFile).isFile())
        return;
    Settings saved = readSettingsFile(m_readFile);
    m_listPlaceRead = saved.listPlace;
    m_videoPlaceRead = saved.videoPlace;
    m_listWindow.restoreFrame(saved.listPlace, saved.listSize);
    m_videoWindow.restoreFrame(saved.videoPlace, QSize());
    m_core.options().setValues(saved.options);
    m_core.adder().addFiles(std::move(saved.playlist));
}

void ProgramSettings::saveOnChange()
{
    // Nothing is saved once the close has run.
    const auto changed = [this] {
        if (!m_core.isClosed())
            m_saver.changed();
    };
    connect(&m_core.playlist(), &PlaylistModel::edited, this, changed);
    connect(&m_core.options(), &Options::changed, this, changed);
}

void ProgramSettings::saveNow()
{
    m_saver.saveNow();
}

Settings ProgramSettings::current() const
{
    Settings now;
    const QRect list = m_listWindow.savedFrame();
    now.listSize = list.size();
    // Where the platform cannot tell a window's place, the places read stay.
    const bool placesKnown = platformTellsPlaces();
    now.listPlace = placesKnown ? list.topLeft() : m_listPlaceRead;
    now.videoPlace = placesKnown ? m_videoWindow.savedFrame().topLeft() : m_videoPlaceRead;
    now.options = m_core.options().values();
    now.playlist = m_core.playlist().fullPaths();
    return now;
}

} // namespace kavelo
