// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SettingsSaver.h"

#include <QLoggingCategory>
#include <exception>

namespace kavelo {

namespace {
Q_LOGGING_CATEGORY(lcSettings, "kavelo.settings")
} // namespace

SettingsSaver::SettingsSaver(QString fileName, std::function<Settings()> current)
    : m_fileName(std::move(fileName)), m_current(std::move(current))
{
    m_due.setSingleShot(true);
    m_due.setInterval(delayMs);
    QObject::connect(&m_due, &QTimer::timeout, &m_due, [this] { saveInBackground(); });
    // One thread, so background writes run in the order they were queued.
    m_writer.setMaxThreadCount(1);
}

SettingsSaver::~SettingsSaver()
{
    m_writer.clear();
    m_writer.waitForDone();
}

void SettingsSaver::changed()
{
    // Each call restarts the timer, so a burst of edits leads to one save, delayMs after the last.
    m_due.start();
}

// m_current runs here, on the caller's thread; the writer works on its own copies.
void SettingsSaver::saveInBackground()
{
    // The playlist is shared with the window, not copied: the window's next edit makes its own.
    m_writer.start([fileName = m_fileName, settings = m_current()] {
        // Refusals are logged here; saveNow throws them.
        try {
            writeSettingsFile(fileName, settings, WindowPlaces::addWhereMissing);
        } catch (const std::exception& refused) {
            qCWarning(lcSettings, "%s", refused.what());
        }
    });
}

void SettingsSaver::saveNow()
{
    m_due.stop();
    // A write still queued or running holds older settings and could otherwise land after this
    // one.
    m_writer.clear();
    m_writer.waitForDone();
    writeSettingsFile(m_fileName, m_current(), WindowPlaces::write);
}

} // namespace kavelo
