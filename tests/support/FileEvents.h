// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <array>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace kavelo {

// What processes do to one file from the watch's making on, as the kernel
// reports it for the file's folder.
class FileEvents {
public:
    explicit FileEvents(const QString& fileName)
        : m_fd(inotify_init1(IN_NONBLOCK)), m_name(QFile::encodeName(QFileInfo(fileName).fileName()))
    {
        inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(),
                          IN_CREATE | IN_MOVED_TO | IN_OPEN | IN_MODIFY);
    }
    ~FileEvents() { ::close(m_fd); }
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    // The times a file of that name appeared, made or renamed onto the name:
    // each a write of the whole file, as a safe writer replaces it.
    int replacements()
    {
        drain();
        return m_replacements;
    }

    // Waits, for at most ms, until the file is opened (IN_OPEN) or written
    // (IN_MODIFY), since the watch was made or the last wait for the same;
    // false when it was not.
    bool waitFor(uint32_t event, int ms)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            drain();
            if (m_seen & event) {
                m_seen &= ~event;
                return true;
            }
            const qint64 left = ms - waited.elapsed();
            if (left <= 0)
                return false;
            pollfd ready{m_fd, POLLIN, 0};
            ::poll(&ready, 1, int(left));
        }
    }

private:
    void drain()
    {
        alignas(inotify_event) std::array<char, 64 * 1024> buffer;
        for (ssize_t length; (length = ::read(m_fd, buffer.data(), buffer.size())) > 0;)
            for (const char* at = buffer.data(); at < buffer.data() + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && QByteArray(event->name) == m_name) {
                    m_seen |= event->mask;
                    if (event->mask & (IN_CREATE | IN_MOVED_TO))
                        ++m_replacements;
                }
                at += sizeof(inotify_event) + event->len;
            }
    }

    int m_fd;
    QByteArray m_name;
    int m_replacements = 0;
    uint32_t m_seen = 0;
};

} // namespace kavelo
