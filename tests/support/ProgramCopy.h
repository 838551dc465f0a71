// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ByteFiles.h"

#include <QProcess>
#include <QTemporaryDir>

namespace kavelo {

// The program copied into a folder of its own and started there on X11 (or
// the Qt platform it is given), on
// the settings file written beside it, which it reads and writes instead of
// anyone else's. Killed at the end where it still runs.
class ProgramCopy : public QProcess {
public:
    ~ProgramCopy() override
    {
        kill();
        waitForFinished();
    }

    // Starts the copy in environment, its settings file holding settings.
    bool start(const QByteArray& settings, QProcessEnvironment environment, const QString& platform = QStringLiteral("xcb"))
    {
        const QString program = m_folder.filePath(QStringLiteral("kavelo"));
        if (!m_folder.isValid() || !QFile::copy(QStringLiteral(KAVELO_EXECUTABLE), program)
            || !writeFile(QFile::encodeName(settingsPath()), settings))
            return false;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        setProcessEnvironment(environment);
        QProcess::start(program, {});
        return waitForStarted();
    }
    QString settingsPath() const { return m_folder.filePath(QStringLiteral("kavelo.ini")); }

private:
    QTemporaryDir m_folder;
};

} // namespace kavelo
