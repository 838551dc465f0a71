#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace kavelo {

// The settings file read at start and the one written at close.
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

// A file as its name, size and time of change show it: a file written since gives another stamp.
struct FileStamp {
    QString fileName;
    qint64 size = 0;
    QDateTime modified;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// Nothing when fileName names no file.
std::optional<FileStamp> fileStamp(const QString& fileName);

} // namespace kavelo
