// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/Subtitles.h"

#include "system/FileSystem.h"
#include "system/PathRules.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>
#include <memory>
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

// The text of bytes in encoding, or nothing where it is not that encoding.
// Only a character cut off at the very end is let pass.
std::optional<QString> decoded(const QByteArray& bytes, const char* encoding)
{
    iconv_t converter = iconv_open("UTF-8", encoding);
    if (converter == iconv_t(-1))
        return std::nullopt;
    QByteArray out(bytes.size() * 3 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = bytes.size();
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

bool hasIso2022Escapes(const QByteArray& text)
{
    if (std::any_of(text.begin(), text.end(), [](char c) { return uchar(c) >= 0x80; }))
        return false;
    for (const char* escape : {"\x1B$B", "\x1B$@", "\x1B(J", "\x1B(I", "\x1B$(D", "\x1B$(Q", "\x1B$(O"})
        if (text.contains(escape))
            return true;
    return false;
}

bool isUtf8(const QByteArray& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // A character cut off at the end, as in a file cut short, is let pass.
    qsizetype end = text.size();
    for (int back = 1; back <= 3 && back <= text.size(); ++back) {
        const uchar c = uchar(text[text.size() - back]);
        if (c >= 0xC0) {
            end = text.size() - back;
            break;
        }
        if (c < 0x80)
            break;
    }
    // Decoding is what finds a fault.
    [[maybe_unused]] const QString decodedText = utf8.decode(QByteArrayView(text.constData(), end));
    return !utf8.hasError();
}

// Every character some installed font draws, as the engine's renderer finds
// the fonts: through fontconfig.
FcCharSet* charactersOfAllFonts()
{
    FcCharSet* all = FcCharSetCreate();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* wanted = FcObjectSetBuild(FC_CHARSET, nullptr);
    if (FcFontSet* fonts = FcFontList(nullptr, pattern, wanted)) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcCharSet* characters = nullptr;
            if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch)
                FcCharSetMerge(all, characters, nullptr);
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return all;
}

// Read once; freed at the end as any static is.
const FcCharSet* drawnByAnyFont()
{
    static const std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> drawn(charactersOfAllFonts(), &FcCharSetDestroy);
    return drawn.get();
}

// Milliseconds of a time as SRT ("h:mm:ss,mmm") or ASS ("h:mm:ss.cc") writes it.
std::optional<qint64> timeOf(QStringView text)
{
    static const QRegularExpression time(QStringLiteral(R"(^\s*(\d{1,6}):(\d{1,2}):(\d{1,2})[,.](\d{1,3})\s*$)"));
    const QRegularExpressionMatch match = time.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const QStringView fraction = match.capturedView(4);
    qint64 milliseconds = fraction.toInt();
    for (qsizetype digits = fraction.size(); digits < 3; ++digits)
        milliseconds *= 10;
    return ((match.capturedView(1).toLongLong() * 60 + match.capturedView(2).toInt()) * 60 + match.capturedView(3).toInt()) * 1000 + milliseconds;
}

// The most cues of a text that show at the same time.
int mostAtOnce(const QString& text, SubtitleFormat format)
{
    // Where an ASS or SSA event has its start and end, as its format line says.
    qsizetype startField = 1;
    qsizetype endField = 2;
    std::vector<std::pair<qint64, int>> changes;
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        line = line.trimmed();
        std::optional<qint64> start, end;
        if (format == SubtitleFormat::Srt) {
            const qsizetype arrow = line.indexOf(u"-->");
            if (arrow < 0)
                continue;
            start = timeOf(line.left(arrow));
            end = timeOf(line.mid(arrow + 3));
        } else if (line.startsWith(u"Format:", Qt::CaseInsensitive)) {
            QStringList fields;
            for (QStringView field : line.mid(7).split(u','))
                fields << field.trimmed().toString().toLower();
            if (fields.contains(u"start") && fields.contains(u"end")) {
                startField = fields.indexOf(u"start");
                endField = fields.indexOf(u"end");
            }
            continue;
        } else if (line.startsWith(u"Dialogue:", Qt::CaseInsensitive)) {
            const QList<QStringView> fields = line.mid(9).split(u',');
            start = timeOf(fields.value(startField));
            end = timeOf(fields.value(endField));
        }
        if (start && end && *start < *end) {
            changes.push_back({*start, 1});
            changes.push_back({*end, -1});
        }
    }
    // At the same time an end comes first: a cue that ends as another starts is not shown with it.
    std::sort(changes.begin(), changes.end());
    int now = 0;
    int most = 0;
    for (const auto& [time, change] : changes)
        most = std::max(most, now += change);
    return most;
}

// The file whole, read once it is known to be a regular file no larger than
// a subtitle; empty for one that cannot be read or is none.
QByteArray readSubtitle(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat status{};
    QByteArray bytes;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= largestSubtitle) {
        bytes.resize(status.st_size);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t now = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (now <= 0)
                break;
            got += now;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    return bytes;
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

QByteArray subtitleEncoding(const QByteArray& text)
{
    if (text.startsWith("\xEF\xBB\xBF"))
        return "UTF-8";
    if (text.startsWith("\xFF\xFE"))
        return "UTF-16LE";
    if (text.startsWith("\xFE\xFF"))
        return "UTF-16BE";
    if (hasIso2022Escapes(text)) {
        // The plain form where it does; the third adds what it lacks (half-width kana, JIS X 0213).
        for (const char* encoding : {"ISO-2022-JP", "ISO-2022-JP-3"})
            if (decoded(text, encoding))
                return encoding;
        return "ISO-2022-JP-3";
    }
    if (isUtf8(text))
        return "UTF-8";
    const std::optional<QString> windows = decoded(text, "CP932");
    const std::optional<QString> euc = decoded(text, "EUC-JP-MS");
    if (euc && (!windows || japaneseScore(*euc) > japaneseScore(*windows)))
        return "EUC-JP-MS";
    return "CP932";
}

bool showsInGoodTime(const QByteArray& text, const QByteArray& encoding, SubtitleFormat format)
{
    const bool cuePerLine = format != SubtitleFormat::Srt;
    const std::optional<QString> decodedText = decoded(text, encoding.constData());
    if (!decodedText)
        return false;
    const QString& characters = *decodedText;
    const FcCharSet* drawn = drawnByAnyFont();
    int undrawable = 0;
    qsizetype cue = 0;
    qsizetype line = 0;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        char32_t c = characters[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < characters.size() && characters[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(characters[i], characters[i + 1]);
            ++i;
        }
        if (c == '\n') {
            if (cuePerLine || line == 0)
                cue = 0;
            line = 0;
            continue;
        }
        if (c == '\r')
            continue;
        ++line;
        if (++cue > longestCue)
            return false;
        const bool printableAscii = c >= 0x20 && c < 0x7F;
        if (!printableAscii && c != '\t' && !FcCharSetHasChar(drawn, c) && ++undrawable > mostUndrawable)
            return false;
    }
    return format == SubtitleFormat::VobSubIndex || mostAtOnce(characters, format) <= mostCuesAtOnce;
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
            const QByteArray text = readSubtitle(*subtitle);
            const QByteArray encoding = subtitleEncoding(text);
            const QByteArray extension = lowerAscii(subtitle->right(4));
            const SubtitleFormat format = extension == ".srt" ? SubtitleFormat::Srt
                                        : extension == ".idx" ? SubtitleFormat::VobSubIndex
                                                              : SubtitleFormat::Ass;
            if (!text.isEmpty() && showsInGoodTime(text, encoding, format))
                m_found = Found{*subtitle, encoding};
        }
        m_done = true;
    });
}

std::optional<SubtitleSearch::Found> SubtitleSearch::found() const
{
    return m_done ? m_found : std::nullopt;
}

} // namespace kavelo
