#include "FileSystem.h"

#include "PathRules.h"

#include <QUrl>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool isFolder(const QByteArray& path)
{
    return QFileInfo(QFile::decodeName(path)).isDir();
}

QByteArrayList filesInFolder(const QByteArray& folder)
{
    QByteArrayList names;
    const QDir dir(QFile::decodeName(folder));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
        names << QFile::encodeName(name);
    return names;
}

QByteArray localPath(const QUrl& url)
{
    return url.isLocalFile() ? nativePath(QFile::encodeName(url.toLocalFile())) : QByteArray();
}

#else
#include <dirent.h>
#include <sys/stat.h>

bool isFolder(const QByteArray& path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QByteArrayList filesInFolder(const QByteArray& folder)
{
    QByteArrayList names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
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
#endif
