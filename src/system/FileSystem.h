#pragma once

#include <QByteArray>
#include <QByteArrayList>

class QUrl;

// File system queries on byte paths, so names that are not valid text in the
// locale's encoding survive them.

// True when path names a folder (links followed).
bool isFolder(const QByteArray& path);
// Names of the entries of folder that are not folders, in the file system's
// order; empty when the folder cannot be read.
QByteArrayList filesInFolder(const QByteArray& folder);
// The local path of a file URL, byte for byte; empty for any other URL.
QByteArray localPath(const QUrl& url);
