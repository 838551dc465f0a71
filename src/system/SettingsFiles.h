// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavelo {

// The settings file read at start and the one the program writes.
struct SettingsFiles {
    QString read;
    QString write;

    // One file for both.
    static SettingsFiles single(const QString& fileName) { return {fileName, fileName}; }
};

// For the program at executablePath, as this user runs it: the file beside
// the executable (profileNameFor) where the user may write it; otherwise
// kavelo.ini in the user's configuration folder, which is written and, once
// it exists, read; until then the file beside the executable is read.
SettingsFiles settingsFilesFor(const QString& executablePath);

// Makes the folders on the way to fileName that are missing, for this user alone.
void makeFoldersFor(const QString& fileName);

} // namespace kavelo
