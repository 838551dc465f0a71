// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/ProfileFile.h"

#include "system/Errors.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace kavelo {

namespace {

// Reads and edits an INI-style file in memory, leaving the bytes of untouched lines as they were.
// The constructor loads the text and parse cuts it into sections, which are views of m_text; split
// makes a section's lines and index its keys, both only when needed. Single reads go through
// findLine to valueOf, while writes go through writeText, which changes lines and sets m_changed.
// save then puts the sections out in order. Since lines and key names may be views, m_text must
// not change after parsing, and m_addedNames must keep the names of added keys.
QByteArray lowered(QByteArrayView name)
{
    return name.toByteArray().toLower();
}

char asciiLower(char c)
{
    // Bytes outside A to Z pass unchanged, so names in other scripts match only byte for byte.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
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
    // A missing "]" is tolerated: "[name" gives "name". Anything after the bracket is ignored.
    return (close < 0 ? text : text.first(close)).trimmed();
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

QByteArrayView unquoted(QByteArrayView value)
{
    value = value.trimmed();
    // The size test keeps a lone quote from serving as both ends. Only one pair comes off.
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

// Quoted where the reader would otherwise drop its blanks or quotes. The
// plain form is a view of value, to be used while value lives.
QByteArray storedForm(QByteArrayView value)
{
    // A different size means the reader would strip something. A value already in quotes, such as
    // "a", gets a second pair, of which the reader takes off just the outer one.
    if (unquoted(value).size() != value.size())
        return '"' + value.toByteArray() + '"';
    return QByteArray::fromRawData(value.data(), value.size());
}

// memchr itself, not Qt's search for a text: a long list asks this of every name and value it writes.
bool containsAny(QByteArrayView text, std::initializer_list<char> characters)
{
    // An empty view may hold a null pointer, which memchr must not be given.
    return !text.isEmpty()
        && std::any_of(characters.begin(), characters.end(), [&](char c) { return std::memchr(text.data(), c, text.size()); });
}

// A name or value must never add lines, keys or sections of its own.
bool writableSection(QByteArrayView section)
{
    // A "]" would end the name early: "a]b" would be read back as "a".
    return !containsAny(section, {'\n', '\r', ']'});
}

bool writableKey(QByteArrayView key, QByteArrayView value)
{
    const QByteArrayView name = key.trimmed();
    // The reader splits at the first "=", so a key must not hold one but a value may. A leading
    // "[" or ";" would turn the line into a header or a comment.
    return !containsAny(key, {'\n', '\r', '='}) && !name.startsWith('[') && !name.startsWith(';') && !containsAny(value, {'\n', '\r'});
}

// Each line of text with its ending, in order.
template <class Visit>
void forEachLineOf(QByteArrayView text, Visit visit)
{
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype next = text.indexOf('\n', start);
        // The last line may lack its break: "a\nb" gives "a\n" and then "b".
        const qsizetype stop = next < 0 ? text.size() : next + 1;
        visit(text.sliced(start, stop - start));
        start = stop;
    }
}

// The key of a "key=value" line, trimmed; nothing for any other line.
std::optional<QByteArrayView> keyOf(QByteArrayView content)
{
    const qsizetype equals = content.indexOf('=');
    if (content.startsWith(';') || equals < 0)
        return std::nullopt;
    return content.first(equals).trimmed();
}

} // namespace

bool ProfileFile::KeyName::matches(KeyName other) const
{
    if (name.size() != other.name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (asciiLower(name[i]) != asciiLower(other.name[i]))
            return false;
    return true;
}

// FNV-1a over the name with its letters lowered.
size_t ProfileFile::KeyName::hash(size_t seed) const
{
    // Letters must be folded here just as matches folds them; otherwise "Name" and "NAME" would be
    // equal keys with different hashes, and lookups would miss.
    size_t value = seed ^ 1469598103934665603ull;
    for (const char c : name)
        value = (value ^ static_cast<unsigned char>(asciiLower(c))) * 1099511628211ull;
    return value;
}

ProfileFile::ProfileFile(QString fileName) : m_fileName(std::move(fileName))
{
    // Section 0 takes whatever stands before the first header, so parse always has a section to
    // close. It is not in m_sectionIndex, so no lookup by name reaches it.
    m_sections.append(Section{});
    if (!QFileInfo(m_fileName).isFile())
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Writing over a file we could not read would lose what it holds.
        m_unreadable = true;
        return;
    }
    m_text = file.readAll();
    parse(m_text);
}

void ProfileFile::parse(const QByteArray& text)
{
    // The first line's ending sets the one used for added lines. The test for firstBreak > 0
    // guards the look at the byte before it.
    const qsizetype firstBreak = text.indexOf('\n');
    if (firstBreak > 0 && text.at(firstBreak - 1) == '\r')
        m_eol = "\r\n";

    // Only the headers are looked for here; a section's lines are made when it is first used.
    qsizetype sectionStart = 0;
    forEachLineOf(text, [&](QByteArrayView line) {
        const auto name = sectionName(withoutEnding(line).trimmed());
        if (!name)
            return;
        // line is a view into text, so the difference of the pointers is its offset. In
        // "x=1\n[A]\n" the header starts at 4, and section 0 gets the first 4 bytes.
        const qsizetype start = line.data() - text.constData();
        m_sections.back().text = QByteArrayView(text).sliced(sectionStart, start - sectionStart);
        const QByteArray nameKey = lowered(*name);
        // Of several sections with the same name, the first answers lookups; the others are kept
        // so that save writes them back.
        if (!m_sectionIndex.contains(nameKey))
            m_sectionIndex.insert(nameKey, m_sections.size());
        m_sections.append(Section{});
        m_sections.back().headed = true;
        sectionStart = start;
    });
    m_sections.back().text = QByteArrayView(text).sliced(sectionStart);
}

void ProfileFile::split(const Section& section)
{
    // Splitting twice would append the lines again and lose edits: from here on the lines count,
    // not the text.
    if (section.split)
        return;
    // end is the position after the last line that is not blank, where writeText inserts new keys.
    // For "[A]", "x=1" and a blank line it is 2.
    section.end = 0;
    forEachLineOf(section.text, [&](QByteArrayView line) {
        // A view, not a copy: m_text outlives every line read from it.
        section.lines.append(QByteArray::fromRawData(line.data(), line.size()));
        if (!withoutEnding(line).trimmed().isEmpty())
            section.end = section.lines.size();
    });
    section.split = true;
}

const ProfileFile::Section* ProfileFile::findSection(QByteArrayView section) const
{
    const auto s = m_sectionIndex.constFind(lowered(section));
    // The pointer goes into m_sections, so it must not be used after writeText has appended a
    // section.
    return s == m_sectionIndex.constEnd() ? nullptr : &m_sections.at(*s);
}

const QByteArray* ProfileFile::findLine(QByteArrayView section, QByteArrayView key) const
{
    const Section* found = findSection(section);
    if (!found)
        return nullptr;
    index(*found);
    const auto k = found->keys.constFind(KeyName{key});
    return k == found->keys.constEnd() ? nullptr : &found->lines.at(*k);
}

void ProfileFile::index(const Section& section)
{
    if (section.indexed)
        return;
    split(section);
    section.keys.reserve(section.lines.size());
    // Line 0 is the section's header.
    for (qsizetype i = 1; i < section.lines.size(); ++i) {
        const auto name = keyOf(withoutEnding(section.lines.at(i)).trimmed());
        // The first of repeated keys wins, as with sections. The name stored is a view, not a
        // copy.
        if (name && !section.keys.contains(KeyName{*name}))
            section.keys.insert(KeyName{*name}, i);
    }
    section.indexed = true;
}

QByteArray ProfileFile::valueOf(QByteArrayView line)
{
    const QByteArrayView text = withoutEnding(line);
    // The line must hold an "=", as those that keyOf accepts do. Returning a copy lets the value
    // outlive later edits of the line.
    return unquoted(text.sliced(text.indexOf('=') + 1)).toByteArray();
}

std::optional<QByteArray> ProfileFile::value(QByteArrayView section, QByteArrayView key) const
{
    const QByteArray* line = findLine(section, key);
    if (!line)
        return std::nullopt;
    return valueOf(*line);
}

void ProfileFile::forEachKey(QByteArrayView section,
                             const std::function<void(QByteArrayView key, QByteArray value)>& visit) const
{
    const Section* found = findSection(section);
    if (!found)
        return;
    const auto visitKey = [&](QByteArrayView line) {
        // Repeated keys are each visited in file order, whereas value finds only the first.
        if (const auto key = keyOf(withoutEnding(line).trimmed()))
            visit(*key, valueOf(line));
    };
    // A section not yet split is read from the text: the start reads the playlist once and keeps no lines.
    if (!found->split) {
        bool header = found->headed;
        forEachLineOf(found->text, [&](QByteArrayView line) {
            // exchange returns the old flag and clears it, so just the first line is skipped, and
            // only under a header.
            if (!std::exchange(header, false))
                visitKey(line);
        });
        return;
    }
    // Line 0 is the section's header.
    for (qsizetype i = 1; i < found->lines.size(); ++i)
        visitKey(found->lines.at(i));
}

qsizetype ProfileFile::lineCount(QByteArrayView section) const
{
    const Section* found = findSection(section);
    if (!found)
        return 0;
    // Counting breaks avoids the split but can come out one higher: "[A]\nx=1\n" gives 3, though
    // it splits into 2 lines. The header is counted either way.
    return found->split ? found->lines.size() : found->text.count('\n') + 1;
}

QByteArray ProfileFile::readText(QByteArrayView section, QByteArrayView key, const QByteArray& fallback) const
{
    return value(section, key).value_or(fallback);
}

int ProfileFile::readInteger(QByteArrayView section, QByteArrayView key, int fallback) const
{
    const auto text = value(section, key);
    // The fallback covers both a missing key and a value that is no valid integer.
    return text ? parseProfileInteger(*text).value_or(fallback) : fallback;
}

bool ProfileFile::readBool(QByteArrayView section, QByteArrayView key, bool fallback) const
{
    // Numbers other than 0 count as true; a word such as "true" is no integer and gives the
    // fallback.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void ProfileFile::writeText(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    // refuse throws, so a rejected name or value leaves the profile as it was.
    if (!writableSection(section) || !writableKey(key, value))
        refuse();

    const QByteArray sectionKey = lowered(section);
    auto s = m_sectionIndex.constFind(sectionKey);
    if (s == m_sectionIndex.constEnd()) {
        Section added;
        added.headed = true;
        added.split = true;
        added.lines.append('[' + section.toByteArray() + ']' + m_eol);
        added.end = 1;
        // The size before the append is the position the new section is about to take.
        s = m_sectionIndex.insert(sectionKey, m_sections.size());
        m_sections.append(std::move(added));
        m_changed = true;
    }
    Section& target = m_sections[*s];
    // Needed before the key lookup. It also splits the section, so save will write its lines,
    // including the edit below.
    index(target);
    const QByteArray stored = storedForm(value);

    if (const auto k = target.keys.constFind(KeyName{key}); k != target.keys.constEnd()) {
        QByteArray& line = target.lines[*k];
        const QByteArrayView text = withoutEnding(line);
        const qsizetype valueStart = text.indexOf('=') + 1;
        // Most of what is written at close stands in the file already.
        if (text.sliced(valueStart) == stored)
            return;
        QByteArray updated;
        updated.reserve(line.size() + stored.size());
        // Key spelling, blanks before "=" and the line ending are kept: writing 6 over "Name =
        // 5\r\n" gives "Name =6\r\n". The new line is built apart because text still points into
        // the old one.
        updated.append(text.first(valueStart)).append(stored).append(QByteArrayView(line).sliced(text.size()));
        line = std::move(updated);
        m_changed = true;
        return;
    }
    // Blank lines after the section's last key stay between it and the next section.
    m_addedNames.append(key.toByteArray());
    // Keys already indexed stand before end, so their positions stay right; only blank lines move
    // down.
    target.lines.insert(target.end, m_addedNames.back() + '=' + stored + m_eol);
    // The index must refer to the copy in m_addedNames: the caller's key may be gone after this
    // call.
    target.keys.insert(KeyName{m_addedNames.back()}, target.end);
    ++target.end;
    m_changed = true;
}

void ProfileFile::writeInteger(QByteArrayView section, QByteArrayView key, int value)
{
    writeText(section, key, QByteArray::number(value));
}

void ProfileFile::writeBool(QByteArrayView section, QByteArrayView key, bool value)
{
    writeText(section, key, value ? "1" : "0");
}

void ProfileFile::writeKeys(QByteArrayView section, const QList<KeyValue>& keys)
{
    // Keys or values writeText would refuse are refused there, held or not.
    const bool allWritable = writableSection(section)
        && std::all_of(keys.begin(), keys.end(), [](const KeyValue& key) { return writableKey(key.key, key.value); });
    const Section* found = findSection(section);
    // Only an unsplit section can be compared through its text, since edits go to the lines. A
    // match leaves it unsplit, which saves building a line for each key of a long list.
    if (allWritable && found && !found->split && beginsWith(*found, keys))
        return;
    // Keys of the section that are not in the list stay.
    for (const KeyValue& key : keys)
        writeText(section, key.key, key.value);
}

bool ProfileFile::beginsWith(const Section& section, const QList<KeyValue>& keys) const
{
    QByteArrayView rest = section.text;
    const qsizetype headerEnd = rest.indexOf('\n');
    if (headerEnd < 0)
        return keys.isEmpty();
    rest = rest.sliced(headerEnd + 1);
    const auto take = [&rest](QByteArrayView part) {
        if (!rest.startsWith(part))
            return false;
        rest = rest.sliced(part.size());
        return true;
    };
    // Order and spelling must match exactly from the line below the header. Taking the line ending
    // too keeps a value of 1 from matching "x=12". A mismatch only means the slower way through
    // writeText.
    for (const KeyValue& key : keys)
        if (!take(key.key) || !take("=") || !take(storedForm(key.value)) || !take(m_eol))
            return false;
    return true;
}

bool ProfileFile::writeLines(const std::function<bool(QByteArrayView)>& write) const
{
    // Tells whether the last piece written ended in a break. If the file ended in "x=1" without
    // one, a line added after it first gets m_eol, or the two would run together.
    bool ended = true;
    for (const Section& section : m_sections) {
        if (!section.split) {
            // Section 0 is empty when the file opens with a header.
            if (section.text.isEmpty())
                continue;
            if (!write(section.text))
                return false;
            ended = section.text.endsWith('\n');
            continue;
        }
        for (const QByteArray& line : section.lines) {
            // The file's last line may have come without an ending.
            if (!ended && !write(m_eol))
                return false;
            if (!write(line))
                return false;
            ended = line.endsWith('\n');
        }
    }
    return true;
}

void ProfileFile::save() const
{
    // Tested before m_changed, so an unreadable file is reported even when nothing was written to
    // the profile.
    if (m_unreadable)
        refuse();
    if (!m_changed)
        return;
    // QSaveFile writes a temporary file and commit renames it over the old one, so a failure up to
    // then leaves the old file whole.
    QSaveFile file(m_fileName);
    if (file.open(QIODevice::WriteOnly)) {
        // Line by line through the file's own buffer: no copy of the whole text.
        const bool written = writeLines([&](QByteArrayView line) { return file.write(line.data(), line.size()) == line.size(); });
        if (!written || !file.commit())
            refuse();
        return;
    }
    // Where only the file, not its folder, may be written, write it in place.
    QByteArray text;
    // writeInPlace has to know the full size before it writes, so here the text is gathered first.
    writeLines([&](QByteArrayView line) {
        text += line;
        return true;
    });
    if (!writeInPlace(QFile::encodeName(m_fileName), text))
        refuse();
}

void ProfileFile::refuse() const
{
    // Always throws, so the callers need no return after it.
    throw Exception(QStringLiteral("%1 に書き込めません").arg(QDir::toNativeSeparators(QFileInfo(m_fileName).absoluteFilePath())));
}

std::optional<int> parseProfileInteger(QByteArrayView text)
{
    int base = 10;
    bool negative = false;
    // A bare "0x" is too short for this branch and fails below as decimal, at the "x". A sign
    // excludes a prefix: "-0x10" fails the same way.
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
        // Checking the limit after every digit keeps the 64-bit magnitude from overflowing,
        // however long the text is.
        magnitude = magnitude * base + digit;
        if (magnitude > std::numeric_limits<quint32>::max())
            return std::nullopt;
    }
    // Hexadecimal gives the 32 bits as written: "$FFFFFFFF" is -1.
    if (base == 16)
        return static_cast<int>(static_cast<quint32>(magnitude));
    // The range is tested in 64 bits, so "-2147483648" passes while "2147483648" gives nothing.
    const qint64 number = negative ? -magnitude : magnitude;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

QString profileNameFor(const QString& executablePath)
{
    const QByteArray path = nativePath(QFile::encodeName(executablePath));
    // "/opt/app.bin" and "/opt/app" both give "/opt/app.ini". A dot in a folder's name is not
    // taken for an extension, so "/opt/a.b/app" gives "/opt/a.b/app.ini".
    return QFile::decodeName(path.chopped(fileExtension(path).size()) + ".ini");
}

} // namespace kavelo
