// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

class QUrl;

namespace kavelo {

// File system queries on byte paths, so names that are not valid text in the
// locale's encoding survive them.

// True when path names a folder (links followed).
bool isFolder(const QByteArray& path);
// True when path names a regular file (links followed): not a folder, pipe or device.
bool isRegularFile(const QByteArray& path);
// Overwrites the existing regular file at path with text. The room for the
// longer of the old and the new text is taken first, so a full disk refuses
// the write before anything of the old file is overwritten; a failure after
// that can leave the file cut short.
bool writeInPlace(const QByteArray& path, QByteArrayView text);
// Names of the entries of folder that are not folders, in the file system's
// order; empty when the folder cannot be read.
QByteArrayList filesInFolder(const QByteArray& folder);
// The local path of a file URL, byte for byte; empty for any other URL.
QByteArray localPath(const QUrl& url);

} // namespace kavelo
