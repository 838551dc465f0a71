// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/Subtitles.h"

#include "system/FileSystem.h"
#include "system/PathRules.h"

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace kavelo {

namespace {

QByteArray lowerAscii(QByteArray text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// What a name holds after the movie's stem and a dot: a language, and the extension.
struct Tail {
    QByteArray language;
    QByteArray extension;
};

std::optional<Tail> tailOf(const QByteArray& name, const QByteArray& stem)
{
    if (!name.startsWith(stem + '.'))
        return std::nullopt;
    const QByteArray rest = name.mid(stem.size() + 1);
    const QByteArrayList parts = rest.split('.');
    if (parts.size() == 1)
        return Tail{{}, lowerAscii(parts[0])};
    if (parts.size() == 2 && !parts[0].isEmpty())
        return Tail{lowerAscii(parts[0]), lowerAscii(parts[1])};
    return std::nullopt;
}

int languageRank(const QByteArray& language)
{
    static const QByteArrayList japanese{"ja", "jp", "jpn", "japanese"};
    if (japanese.contains(language))
        return 0;
    return language.isEmpty() ? 1 : 2;
}

// A VobSub index needs its pictures beside it, of the same name.
bool hasPictures(const QByteArray& index, const QByteArrayList& names)
{
    const QByteArray base = index.left(index.size() - 3);
    return std::any_of(names.begin(), names.end(), [&](const QByteArray& name) {
        return name.size() == index.size() && name.startsWith(base) && lowerAscii(name.mid(base.size())) == "sub";
    });
}

std::optional<int> formatRank(const QByteArray& extension)
{
    if (extension == "ass" || extension == "ssa")
        return 0;
    if (extension == "srt")
        return 1;
    if (extension == "idx")
        return 2;
    return std::nullopt;
}

// The text of head in encoding, or nothing where it is not that encoding.
// Only a character cut off at the very end is let pass.
std::optional<QString> decoded(const QByteArray& head, const char* encoding)
{
    iconv_t converter = iconv_open("UTF-8", encoding);
    if (converter == iconv_t(-1))
        return std::nullopt;
    QByteArray out(head.size() * 3 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(head.constData());
    size_t inLeft = head.size();
    char* to = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(converter, &in, &inLeft, &to, &outLeft);
    const int error = errno;
    iconv_close(converter);
    if (result == size_t(-1) && !(error == EINVAL && inLeft < 4))
        return std::nullopt;
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}

// How much a text looks like Japanese: kana and kanji count most, the
// half-width katakana that EUC-JP read as CP932 turns into count little.
int japaneseScore(const QString& text)
{
    int score = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x3040 && u <= 0x30FF)
            score += 3;
        else if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF01 && u <= 0xFF5E))
            score += 2;
        else if (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F))
            score += 1;
    }
    return score;
}

bool hasIso2022Escapes(const QByteArray& head)
{
    if (std::any_of(head.begin(), head.end(), [](char c) { return uchar(c) >= 0x80; }))
        return false;
    for (const char* escape : {"\x1B$B", "\x1B$@", "\x1B(J", "\x1B(I", "\x1B$(D", "\x1B$(Q", "\x1B$(O"})
        if (head.contains(escape))
            return true;
    return false;
}

bool isUtf8(const QByteArray& head)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // A character cut off at the end of the head is no fault of the file.
    qsizetype end = head.size();
    for (int back = 1; back <= 3 && back <= head.size(); ++back) {
        const uchar c = uchar(head[head.size() - back]);
        if (c >= 0xC0) {
            end = head.size() - back;
            break;
        }
        if (c < 0x80)
            break;
    }
    // Decoding is what finds a fault.
    [[maybe_unused]] const QString text = utf8.decode(QByteArrayView(head.constData(), end));
    return !utf8.hasError();
}

// The first bytes of the regular file at path, up to size; empty for one
// that cannot be read, is no regular file or is too large to be a subtitle.
QByteArray readHead(const QByteArray& path, qsizetype size)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat status{};
    QByteArray head;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= largestSubtitle) {
        head.resize(std::min<qint64>(size, status.st_size));
        const ssize_t got = ::read(fd, head.data(), head.size());
        head.resize(got > 0 ? got : 0);
    }
    ::close(fd);
    return head;
}

} // namespace

std::optional<QByteArray> chooseSubtitle(const QByteArray& movieName, const QByteArrayList& names)
{
    const QByteArray extension = fileExtension(movieName, PathSyntax::posix());
    const QByteArray stem = movieName.left(movieName.size() - extension.size());
    if (stem.isEmpty())
        return std::nullopt;
    std::optional<std::tuple<int, int, QByteArray>> best;
    for (const QByteArray& name : names) {
        const std::optional<Tail> tail = tailOf(name, stem);
        const std::optional<int> format = tail ? formatRank(tail->extension) : std::nullopt;
        if (!format || (tail->extension == "idx" && !hasPictures(name, names)))
            continue;
        const std::tuple<int, int, QByteArray> rank{languageRank(tail->language), *format, name};
        if (!best || rank < *best)
            best = rank;
    }
    if (!best)
        return std::nullopt;
    return std::get<2>(*best);
}

std::optional<QByteArray> subtitleBeside(const QByteArray& moviePath)
{
    const PathParts parts = splitPath(moviePath, PathSyntax::posix());
    QByteArrayList names = filesInFolder(parts.folder.isEmpty() ? QByteArray(".") : parts.folder);
    // Whatever is not a regular file is no candidate, so the next best can be.
    names.removeIf([&](const QByteArray& name) {
        return formatRank(lowerAscii(fileExtension(name, PathSyntax::posix()).mid(1))) && !isRegularFile(parts.folder + name);
    });
    const std::optional<QByteArray> chosen = chooseSubtitle(parts.name, names);
    if (!chosen)
        return std::nullopt;
    return parts.folder + *chosen;
}

QByteArray subtitleEncoding(const QByteArray& head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return "UTF-8";
    if (head.startsWith("\xFF\xFE"))
        return "UTF-16LE";
    if (head.startsWith("\xFE\xFF"))
        return "UTF-16BE";
    if (hasIso2022Escapes(head)) {
        // The plain form where it does; the third adds what it lacks (half-width kana, JIS X 0213).
        for (const char* encoding : {"ISO-2022-JP", "ISO-2022-JP-3"})
            if (decoded(head, encoding))
                return encoding;
        return "ISO-2022-JP-3";
    }
    if (isUtf8(head))
        return "UTF-8";
    const std::optional<QString> windows = decoded(head, "CP932");
    const std::optional<QString> euc = decoded(head, "EUC-JP-MS");
    if (euc && (!windows || japaneseScore(*euc) > japaneseScore(*windows)))
        return "EUC-JP-MS";
    return "CP932";
}

SubtitleSearch::~SubtitleSearch()
{
    if (m_thread.joinable())
        m_thread.join();
}

void SubtitleSearch::start(const QByteArray& moviePath)
{
    if (m_thread.joinable())
        m_thread.join();
    m_found.reset();
    m_done = false;
    m_thread = std::thread([this, moviePath] {
        if (const std::optional<QByteArray> subtitle = subtitleBeside(moviePath)) {
            // Enough to tell the encodings apart; the engine reads the rest.
            const QByteArray head = readHead(*subtitle, 64 * 1024);
            if (!head.isEmpty())
                m_found = Found{*subtitle, subtitleEncoding(head)};
        }
        m_done = true;
    });
}

std::optional<SubtitleSearch::Found> SubtitleSearch::found() const
{
    return m_done ? m_found : std::nullopt;
}

} // namespace kavelo
