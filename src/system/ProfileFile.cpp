#include "ProfileFile.h"

#include "Errors.h"
#include "PathRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray lowered(QByteArrayView name)
{
    return name.toByteArray().toLower();
}

QByteArrayView withoutEnding(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<QByteArrayView> sectionName(QByteArrayView text)
{
    if (!text.startsWith('['))
        return std::nullopt;
    text = text.sliced(1);
    const qsizetype close = text.indexOf(']');
    return (close < 0 ? text : text.first(close)).trimmed();
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

QByteArrayView unquoted(QByteArrayView value)
{
    value = value.trimmed();
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

// Quoted where the reader would otherwise drop its blanks or quotes.
QByteArray storedForm(QByteArrayView value)
{
    if (unquoted(value).size() != value.size())
        return '"' + value.toByteArray() + '"';
    return value.toByteArray();
}

bool breaksLines(QByteArrayView text)
{
    return text.contains('\n') || text.contains('\r');
}

bool writeAll(int fd, QByteArrayView text)
{
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t written = ::pwrite(fd, text.data() + done, size_t(text.size() - done), off_t(done));
        if (written < 0 && errno != EINTR)
            return false;
        if (written > 0)
            done += written;
    }
    return true;
}

// Overwrites an existing regular file with text. The room for the longer of
// the old and the new text is taken first, so a full disk refuses the write
// before anything of the old file is overwritten.
bool writeInPlace(const QByteArray& path, QByteArrayView text)
{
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
    const bool written = writeAll(fd, text) && ::ftruncate(fd, off_t(text.size())) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written;
}

} // namespace

ProfileFile::ProfileFile(QString fileName) : m_fileName(std::move(fileName))
{
    m_sections.append(Section{});
    if (!QFileInfo(m_fileName).isFile())
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Writing over a file we could not read would lose what it holds.
        m_unreadable = true;
        return;
    }
    parse(file.readAll());
}

void ProfileFile::parse(const QByteArray& text)
{
    const qsizetype firstBreak = text.indexOf('\n');
    if (firstBreak > 0 && text.at(firstBreak - 1) == '\r')
        m_eol = "\r\n";

    Section* current = &m_sections.back();
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype next = text.indexOf('\n', start);
        const qsizetype stop = next < 0 ? text.size() : next + 1;
        const QByteArray line = text.sliced(start, stop - start);
        start = stop;

        const QByteArrayView content = withoutEnding(line).trimmed();
        if (const auto name = sectionName(content)) {
            const QByteArray nameKey = lowered(*name);
            if (!m_sectionIndex.contains(nameKey))
                m_sectionIndex.insert(nameKey, m_sections.size());
            m_sections.append(Section{});
            current = &m_sections.back();
            current->lines.append(line);
            current->end = 1;
            continue;
        }
        current->lines.append(line);
        if (content.isEmpty())
            continue;
        current->end = current->lines.size();
        const qsizetype equals = content.indexOf('=');
        if (content.startsWith(';') || equals < 0 || current == &m_sections.front())
            continue;
        const QByteArray keyKey = lowered(content.first(equals).trimmed());
        if (!current->keys.contains(keyKey))
            current->keys.insert(keyKey, current->lines.size() - 1);
    }
}

const QByteArray* ProfileFile::findLine(QByteArrayView section, QByteArrayView key) const
{
    const auto s = m_sectionIndex.constFind(lowered(section));
    if (s == m_sectionIndex.constEnd())
        return nullptr;
    const Section& found = m_sections.at(*s);
    const auto k = found.keys.constFind(lowered(key));
    return k == found.keys.constEnd() ? nullptr : &found.lines.at(*k);
}

std::optional<QByteArray> ProfileFile::value(QByteArrayView section, QByteArrayView key) const
{
    const QByteArray* line = findLine(section, key);
    if (!line)
        return std::nullopt;
    const QByteArrayView text = withoutEnding(*line);
    return unquoted(text.sliced(text.indexOf('=') + 1)).toByteArray();
}

QByteArray ProfileFile::readText(QByteArrayView section, QByteArrayView key, const QByteArray& fallback) const
{
    return value(section, key).value_or(fallback);
}

int ProfileFile::readInteger(QByteArrayView section, QByteArrayView key, int fallback) const
{
    const auto text = value(section, key);
    return text ? parseProfileInteger(*text).value_or(fallback) : fallback;
}

bool ProfileFile::readBool(QByteArrayView section, QByteArrayView key, bool fallback) const
{
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void ProfileFile::writeText(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    // A name or value must never add lines, keys or sections of its own.
    if (breaksLines(section) || section.contains(']') || breaksLines(key) || key.contains('=')
        || key.trimmed().startsWith('[') || key.trimmed().startsWith(';') || breaksLines(value))
        refuse();

    const QByteArray sectionKey = lowered(section);
    auto s = m_sectionIndex.constFind(sectionKey);
    if (s == m_sectionIndex.constEnd()) {
        Section added;
        added.lines.append('[' + section.toByteArray() + ']' + m_eol);
        added.end = 1;
        s = m_sectionIndex.insert(sectionKey, m_sections.size());
        m_sections.append(std::move(added));
    }
    Section& target = m_sections[*s];
    const QByteArray stored = storedForm(value);

    const QByteArray keyKey = lowered(key);
    if (const auto k = target.keys.constFind(keyKey); k != target.keys.constEnd()) {
        QByteArray& line = target.lines[*k];
        const QByteArrayView text = withoutEnding(line);
        const QByteArray ending = line.sliced(text.size());
        line = text.first(text.indexOf('=') + 1).toByteArray() + stored + ending;
        return;
    }
    // Blank lines after the section's last key stay between it and the next section.
    target.lines.insert(target.end, key.toByteArray() + '=' + stored + m_eol);
    target.keys.insert(keyKey, target.end);
    ++target.end;
}

void ProfileFile::writeInteger(QByteArrayView section, QByteArrayView key, int value)
{
    writeText(section, key, QByteArray::number(value));
}

void ProfileFile::writeBool(QByteArrayView section, QByteArrayView key, bool value)
{
    writeText(section, key, value ? "1" : "0");
}

void ProfileFile::save() const
{
    if (m_unreadable)
        refuse();
    QByteArray text;
    for (const Section& section : m_sections) {
        for (const QByteArray& line : section.lines) {
            // The file's last line may have come without an ending.
            if (!text.isEmpty() && !text.endsWith('\n'))
                text += m_eol;
            text += line;
        }
    }
    QSaveFile file(m_fileName);
    if (file.open(QIODevice::WriteOnly)) {
        if (file.write(text) != text.size() || !file.commit())
            refuse();
        return;
    }
    // Where only the file, not its folder, may be written, write it in place.
    if (!writeInPlace(QFile::encodeName(m_fileName), text))
        refuse();
}

void ProfileFile::refuse() const
{
    throw Exception(QStringLiteral("%1 に書き込めません").arg(QDir::toNativeSeparators(QFileInfo(m_fileName).absoluteFilePath())));
}

std::optional<int> parseProfileInteger(QByteArrayView text)
{
    int base = 10;
    bool negative = false;
    if (text.size() > 2 && (text.startsWith("0x") || text.startsWith("0X"))) {
        text = text.sliced(2);
        base = 16;
    } else if (text.startsWith('$')) {
        text = text.sliced(1);
        base = 16;
    } else if (text.startsWith('-') || text.startsWith('+')) {
        negative = text.startsWith('-');
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 magnitude = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > std::numeric_limits<quint32>::max())
            return std::nullopt;
    }
    // Hexadecimal gives the 32 bits as written: "$FFFFFFFF" is -1.
    if (base == 16)
        return static_cast<int>(static_cast<quint32>(magnitude));
    const qint64 number = negative ? -magnitude : magnitude;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

QString profileNameFor(const QString& executablePath)
{
    const QByteArray path = nativePath(QFile::encodeName(executablePath));
    return QFile::decodeName(path.chopped(fileExtension(path).size()) + ".ini");
}
