// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/SettingsFormat.h"

#include <QThreadPool>
#include <QTimer>
#include <functional>

namespace kavelo {

// Keeps the settings file up to date with the program: soon after each
// change, on a thread of its own, so that a crash loses no more than the last
// moment and a long playlist never stalls a window; and at once when asked,
// as the close asks.
class SettingsSaver final {
public:
    // How long after the last change of a burst the file is written.
    static constexpr int delayMs = 1000;

    // current gathers the settings as they stand; it is called on the thread that makes the saver.
    SettingsSaver(QString fileName, std::function<Settings()> current);
    // Lets a write under way finish; one not yet begun is dropped.
    ~SettingsSaver();

    // Something the file holds has changed: it is written delayMs after the
    // last change of a burst, the window places only where it has none. A
    // refused write is logged, and tried again at the next change.
    void changed();
    // Writes everything now, on this thread, after any write under way; one
    // that is due is written by this one. Raises "<file> に書き込めません"
    // when the system refuses.
    void saveNow();

private:
    void saveInBackground();

    const QString m_fileName;
    const std::function<Settings()> m_current;
    QTimer m_due;
    // One thread, so the writes run in the order they were asked for.
    QThreadPool m_writer;
};

} // namespace kavelo
