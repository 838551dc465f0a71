// SPDX-License-Identifier: GPL-3.0-or-later
#include "Kavelomain/TForm1.h"

#include "core/Core.h"
#include "widgets/Guarded.h"
#include "widgets/WindowPlace.h"

#include <QGuiApplication>
#include <QFileInfo>
#include <QSessionManager>

namespace kavelo {

void TForm1::readSettings()
{
    if (!QFileInfo(m_settingsFile).isFile())
        return;
    Settings saved = readSettingsFile(m_settingsFile);
    placeFrame(*this, saved.listPlace, saved.listSize);
    DispLeft = saved.videoPlace.x();
    DispTop = saved.videoPlace.y();
    m_core.options().setValues(saved.options);
    m_core.addFiles(std::move(saved.playlist));
}

QRect TForm1::frame() const
{
    return isVisible() || !m_frameWhenHidden ? frameBounds(*this) : *m_frameWhenHidden;
}

void TForm1::writeSettingsWhenSessionEnds()
{
    // The session may end the program without a close; the window places must not be lost.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (!m_core.isClosed())
            guarded([this] { m_core.saveSettingsNow(); });
    });
}

} // namespace kavelo
