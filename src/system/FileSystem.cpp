// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/FileSystem.h"

#include "system/PathRules.h"

#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavelo {

// Queries and rewrites files through POSIX calls on byte paths. filesInFolder falls back on
// isFolder where a directory entry does not settle its type. writeInPlace works in a fixed order:
// open, check, reserve room, write through writeAll, trim, sync, close.
bool isFolder(const QByteArray& path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegularFile(const QByteArray& path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

bool writeAll(int fd, QByteArrayView text)
{
    for (qsizetype done = 0; done < text.size();) {
        // A short write goes on from done, and one interrupted by a signal is tried again at the
        // same offset.
        const ssize_t written = ::pwrite(fd, text.data() + done, size_t(text.size() - done), off_t(done));
        if (written < 0 && errno != EINTR)
            return false;
        if (written > 0)
            done += written;
    }
    return true;
}

} // namespace

bool writeInPlace(const QByteArray& path, QByteArrayView text)
{
    // Neither creates nor truncates: a missing file fails here, and the old text stays until the
    // room is reserved.
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    const off_t oldSize = status.st_size;
    if (::posix_fallocate(fd, 0, std::max(oldSize, off_t(text.size()))) != 0) {
        // A partial reservation may have grown the file.
        [[maybe_unused]] const int ignored = ::ftruncate(fd, oldSize);
        ::close(fd);
        return false;
    }
    // The old tail is cut only once the new text is in, and fsync brings out delayed disk errors
    // while they can still be reported.
    const bool written = writeAll(fd, text) && ::ftruncate(fd, off_t(text.size())) == 0 && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when writing failed.
    return ::close(fd) == 0 && written;
}

QByteArrayList filesInFolder(const QByteArray& folder)
{
    QByteArrayList names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // The entry's type usually spares a stat; links and unknown types need one. "." and ".."
        // drop out as folders.
        const bool folderEntry = entry->d_type == DT_DIR
            || ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) && isFolder(joinPath(folder, name)));
        if (!folderEntry)
            names << name;
    }
    ::closedir(dir);
    return names;
}

QByteArray localPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // The encoded form keeps bytes that are not valid UTF-8; the decoded one does not.
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!url.host().isEmpty())
        path.prepend("//" + url.host(QUrl::FullyEncoded).toLatin1());
    return path;
}

} // namespace kavelo
