// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kavelo {

// An INI file as the Windows profile functions see it: sections and keys
// matched without regard to case, the first match winning, blanks around
// names and values and one pair of matching quotes around a value dropped,
// ";" lines taken as comments. Values are bytes, kept byte for byte.
// The file is read in one pass when the object is made; writes are gathered and
// replace the file as a whole in save(), so a refused write leaves the old
// file as it was. Where only the file, not its folder, may be written, save()
// writes it in place instead, and a write that fails half-way can leave it cut
// short. Lines it does not write stay exactly as they stand.
class ProfileFile {
public:
    explicit ProfileFile(QString fileName);

    const QString& fileName() const { return m_fileName; }

    // The value, or nothing when the key is missing.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;
    QByteArray readText(QByteArrayView section, QByteArrayView key, const QByteArray& fallback = {}) const;
    int readInteger(QByteArrayView section, QByteArrayView key, int fallback) const;
    bool readBool(QByteArrayView section, QByteArrayView key, bool fallback) const;
    // Each key line of the section with its value, in file order, in one
    // pass; a name that stands twice comes twice, and the first is the one read.
    void forEachKey(QByteArrayView section, const std::function<void(QByteArrayView key, QByteArray value)>& visit) const;
    // No fewer than the keys of the section: room to keep what forEachKey visits.
    qsizetype lineCount(QByteArrayView section) const;

    // An existing key gets its new value where it stands, a new key goes at
    // the end of its section, a new section at the end of the file.
    void writeText(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void writeInteger(QByteArrayView section, QByteArrayView key, int value);
    void writeBool(QByteArrayView section, QByteArrayView key, bool value);
    // Writes each key with its value, in order, as writeText does; the keys
    // are distinct. A section that begins with exactly the lines writeText
    // would add for them holds them already: it is left as it stands, and a
    // long one costs one comparison instead of a lookup per key.
    struct KeyValue {
        QByteArray key;
        QByteArray value;
    };
    void writeKeys(QByteArrayView section, const QList<KeyValue>& keys);

    // Replaces the file with what was read and written; raises
    // "<file> に書き込めません" when the system refuses. A file that holds
    // every value written already is left as it stands.
    void save() const;

private:
    // A key as the profile functions match it: ASCII letters in either case alike.
    struct KeyName {
        QByteArrayView name;
        bool matches(KeyName other) const;
        size_t hash(size_t seed) const;
        friend bool operator==(KeyName a, KeyName b) { return a.matches(b); }
        friend size_t qHash(KeyName key, size_t seed) { return key.hash(seed); }
    };
    struct Section {
        // The section as read, its header first, except in the text before
        // the first section. A long section the program never looks into,
        // such as the playlist at close, is written back from here as it stands.
        QByteArrayView text;
        bool headed = false;
        // Its lines, each with its line ending, made from text on first use.
        mutable QList<QByteArray> lines;
        mutable bool split = false;
        // New keys go here: after the last line that is not blank.
        mutable qsizetype end = 0;
        // Each key's line, the first occurrence only; made by the first
        // lookup in the section, so a pass over it alone needs none.
        mutable QHash<KeyName, qsizetype> keys;
        mutable bool indexed = false;
    };

    void parse(const QByteArray& text);
    const Section* findSection(QByteArrayView section) const;
    const QByteArray* findLine(QByteArrayView section, QByteArrayView key) const;
    static void split(const Section& section);
    static void index(const Section& section);
    static QByteArray valueOf(QByteArrayView line);
    // The section, not yet split, begins with the lines keys would be added as.
    bool beginsWith(const Section& section, const QList<KeyValue>& keys) const;
    // Hands the text to write line by line, in order; stops at the first refusal.
    bool writeLines(const std::function<bool(QByteArrayView)>& write) const;
    [[noreturn]] void refuse() const;

    QString m_fileName;
    // The file as read: lines read stay views into it, and key names point into it.
    QByteArray m_text;
    // Names of keys written anew, which the key index points into.
    QList<QByteArray> m_addedNames;
    bool m_unreadable = false;
    // Some line differs from the file as read.
    bool m_changed = false;
    QByteArray m_eol = "\n";
    QList<Section> m_sections;
    QHash<QByteArray, qsizetype> m_sectionIndex;
};

// An integer as the profile reader takes it: decimal with a sign, or
// hexadecimal after "0x"/"0X" (longer than two characters) or "$"; nothing
// for any other text or a value outside 32 bits.
std::optional<int> parseProfileInteger(QByteArrayView text);

// The settings file beside an executable: its extension (from the last "."
// after the last separator) replaced by ".ini", or ".ini" appended.
QString profileNameFor(const QString& executablePath);

} // namespace kavelo
