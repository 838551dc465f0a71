#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <array>
#include <sys/inotify.h>
#include <unistd.h>

namespace kavelo {

// Counts, from its making on, the times a file of that name appears, made or
// renamed onto the name: each a write of the whole file, as a safe writer
// replaces it.
class FileReplacements {
public:
    explicit FileReplacements(const QString& fileName)
        : m_fd(inotify_init1(IN_NONBLOCK)), m_name(QFile::encodeName(QFileInfo(fileName).fileName()))
    {
        inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(), IN_MOVED_TO | IN_CREATE);
    }
    ~FileReplacements() { ::close(m_fd); }
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    // The replacements so far.
    int count()
    {
        alignas(inotify_event) std::array<char, 64 * 1024> buffer;
        for (ssize_t length; (length = ::read(m_fd, buffer.data(), buffer.size())) > 0;) {
            for (const char* at = buffer.data(); at < buffer.data() + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && QByteArray(event->name) == m_name)
                    ++m_count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    int m_fd;
    QByteArray m_name;
    int m_count = 0;
};

} // namespace kavelo
