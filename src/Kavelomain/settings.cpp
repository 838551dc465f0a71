#include "TForm1.h"
#include "ui_Kavelomain.h"

#include "Errors.h"
#include "ProfileFile.h"
#include "TForm2.h"
#include "WindowPlace.h"

#include <QApplication>
#include <QFileInfo>
#include <QSessionManager>
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

namespace kavelo {

namespace {

// The settings file's sections: window places and options, and the playlist.
constexpr char systemSection[] = "SYSTEM";
constexpr char fileSection[] = "FILE";

// Where the windows go when the file names no place.
constexpr QPoint defaultPlace(50, 50);
constexpr QSize defaultSize(250, 150);
constexpr QPoint defaultVideoPlace(50, 50);

// "F<i>", in a buffer of the caller's: a long list writes many.
QByteArrayView entryKey(int i, std::array<char, 16>& buffer)
{
    buffer[0] = 'F';
    const auto end = std::to_chars(buffer.data() + 1, buffer.data() + buffer.size(), i).ptr;
    return QByteArrayView(buffer.data(), end - buffer.data());
}

// i for a key "F<i>" as the writer makes it ("f" too: keys match in either case), else -1.
int entryIndex(QByteArrayView key)
{
    if (key.size() < 2 || (key[0] != 'F' && key[0] != 'f') || (key[1] == '0' && key.size() > 2))
        return -1;
    qint64 i = 0;
    for (const char c : key.sliced(1)) {
        if (c < '0' || c > '9')
            return -1;
        i = i * 10 + (c - '0');
        if (i > std::numeric_limits<int>::max())
            return -1;
    }
    return static_cast<int>(i);
}

// The playlist's paths in order, an empty one standing for a run of missing entries.
QByteArrayList savedEntries(const ProfileFile& ini)
{
    // One pass over the section gathers "Num" and every "F<i>" that stands
    // there. Keys in the order the file is written, F0 first, go straight
    // into the list; from the first that is not, the rest are put in order after.
    std::optional<int> num;
    QByteArrayList paths;
    paths.reserve(ini.lineCount(fileSection));
    std::vector<std::pair<int, QByteArray>> unordered;
    ini.forEachKey(fileSection, [&](QByteArrayView key, QByteArray value) {
        if (const int i = entryIndex(key); i == paths.size() && unordered.empty())
            paths.append(std::move(value));
        else if (i >= 0)
            unordered.emplace_back(i, std::move(value));
        else if (!num && key.compare("Num", Qt::CaseInsensitive) == 0)
            num = parseProfileInteger(value).value_or(0);
    });
    const int count = std::max(num.value_or(0), 0);
    if (paths.size() > count)
        paths.resize(count);
    // Where a key stands twice, the first one read is the entry.
    std::stable_sort(unordered.begin(), unordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A missing entry is an empty name, which AddFiles refuses with its box;
    // a run of them, as a damaged "Num" leaves, gives one box, not one each.
    qsizetype next = paths.size();
    for (auto& [i, path] : unordered) {
        if (i < next)
            continue;
        if (i >= count)
            break;
        if (i > next)
            paths.append(QByteArray());
        paths.append(std::move(path));
        next = i + 1;
    }
    if (next < count)
        paths.append(QByteArray());
    return paths;
}

} // namespace

QList<TForm1::Option> TForm1::options() const
{
    return {{ui->Next1, "Next", true}, {ui->Rep1, "Rep", true}, {ui->Snd1, "Snd", true}, {ui->Disp1, "Disp", false}};
}

void TForm1::readSettings()
{
    if (!QFileInfo(settingsFiles.read).isFile())
        return;
    // Taken before the file is read: a change in between then shows at the close.
    const std::optional<FileStamp> stamp = fileStamp(settingsFiles.read);
    QByteArrayList entries;
    {
        const ProfileFile ini(settingsFiles.read);

        const int x = ini.readInteger(systemSection, "X", defaultPlace.x());
        const int y = ini.readInteger(systemSection, "Y", defaultPlace.y());
        const int width = ini.readInteger(systemSection, "Width", defaultSize.width());
        const int height = ini.readInteger(systemSection, "Height", defaultSize.height());
        placeFrame(*this, QPoint(x, y), QSize(width, height));

        DispLeft = ini.readInteger(systemSection, "X2", defaultVideoPlace.x());
        DispTop = ini.readInteger(systemSection, "Y2", defaultVideoPlace.y());

        for (const Option& option : options())
            option.item->setChecked(ini.readBool(systemSection, option.key, option.byDefault));

        entries = savedEntries(ini);
    }
    // Added once the file's text is let go: a long list reuses its memory.
    const QByteArrayList saved = entries;
    AddFiles(std::move(entries));
    if (stamp && settingsFiles.read == settingsFiles.write && PathList && PathList->fullPaths() == saved)
        m_listInSettings = SavedList{*stamp, PathList->revision()};
}

bool TForm1::settingsHoldTheList() const
{
    return m_listInSettings && m_listInSettings->revision == PathList->revision()
        && fileStamp(settingsFiles.write) == m_listInSettings->file;
}

void TForm1::writeSettings()
{
    // The user's own settings file may be the first in its folder.
    makeFoldersFor(settingsFiles.write);
    ProfileFile ini(settingsFiles.write);

    const QRect place = frameGeometry();
    ini.writeInteger(systemSection, "X", place.x());
    ini.writeInteger(systemSection, "Y", place.y());
    ini.writeInteger(systemSection, "Width", place.width());
    ini.writeInteger(systemSection, "Height", place.height());

    const QPoint videoPlace = Form2 ? Form2->frameGeometry().topLeft() : QPoint(DispLeft, DispTop);
    ini.writeInteger(systemSection, "X2", videoPlace.x());
    ini.writeInteger(systemSection, "Y2", videoPlace.y());

    for (const Option& option : options())
        ini.writeBool(systemSection, option.key, option.item->isChecked());

    // A long list costs most of the close; a file that holds it already needs none of it written.
    if (!settingsHoldTheList()) {
        const int count = PathList->size();
        ini.writeInteger(fileSection, "Num", count);
        std::array<char, 16> key;
        for (int i = 0; i < count; ++i)
            ini.writeText(fileSection, entryKey(i, key), fullPath(i));
    }

    ini.save();
    if (const std::optional<FileStamp> written = fileStamp(settingsFiles.write))
        m_listInSettings = SavedList{*written, PathList->revision()};
}

void TForm1::writeSettingsWhenSessionEnds()
{
    // The session may end the program without a close; the playlist and options must not be lost.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (PathList)
            guarded([this] { writeSettings(); });
    });
}

} // namespace kavelo
