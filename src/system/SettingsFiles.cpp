// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/SettingsFiles.h"

#include "system/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavelo {

namespace {

// As the effective user: the rights the program's writes will have.
bool mayWrite(const QString& path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

// The XDG configuration folder: $XDG_CONFIG_HOME when it is absolute, else ~/.config.
QString userConfigFolder()
{
    const QString folder = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    return QDir::isAbsolutePath(folder) ? folder : QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

SettingsFiles settingsFilesFor(const QString& executablePath)
{
    const QString besideExecutable = profileNameFor(executablePath);
    const QFileInfo beside(besideExecutable);
    if (beside.isFile() ? mayWrite(besideExecutable) : !beside.exists() && mayWrite(beside.absolutePath()))
        return SettingsFiles::single(besideExecutable);

    // A system-wide install: the user's own file, which starts from the one beside the executable.
    const QString perUser = userConfigFolder() + QStringLiteral("/kavelo/kavelo.ini");
    return {QFileInfo(perUser).isFile() ? perUser : besideExecutable, perUser};
}

void makeFoldersFor(const QString& fileName)
{
    // Mode 0700, as the XDG rules ask; a folder that exists is left as it is, and
    // a folder that cannot be made shows when the file is written.
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    for (qsizetype slash = folder.indexOf('/', 1);; slash = folder.indexOf('/', slash + 1)) {
        ::mkdir(folder.left(slash < 0 ? folder.size() : slash).constData(), 0700);
        if (slash < 0)
            break;
    }
}

} // namespace kavelo
