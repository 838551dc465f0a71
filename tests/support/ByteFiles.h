// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <initializer_list>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavelo {

// Makes files and folders by byte name, so tests can use names that are not
// valid UTF-8 (QFile and QDir cannot). Return true on success.
inline bool makeFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// Writes bytes to the file at path, made anew.
inline bool writeFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(fd) == 0 && written;
}

inline bool makeFolder(const QByteArray& path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

// Makes each entry under root, in order: a name ending in '/' a folder, any
// other an empty file.
inline bool makeTree(const QByteArray& root, std::initializer_list<QByteArray> entries)
{
    for (const QByteArray& entry : entries) {
        const QByteArray path = root + '/' + entry;
        if (!(entry.endsWith('/') ? makeFolder(path.chopped(1)) : makeFile(path)))
            return false;
    }
    return true;
}

// A temporary folder that is removed by byte names, which QTemporaryDir cannot
// do for names that are not valid UTF-8.
class ByteTempDir {
public:
    ByteTempDir() : m_path(QFile::encodeName(m_dir.path())) {}
    ~ByteTempDir()
    {
        ::nftw(m_path.constData(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
               FTW_DEPTH | FTW_PHYS);
    }
    bool isValid() const { return m_dir.isValid(); }
    const QByteArray& path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

inline void writeBytes(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace kavelo
