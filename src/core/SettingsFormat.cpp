// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SettingsFormat.h"

#include "system/ProfileFile.h"
#include "system/SettingsFiles.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

namespace kavelo {

namespace {

// The settings file's sections: window places and options, and the playlist.
constexpr char systemSection[] = "SYSTEM";
constexpr char fileSection[] = "FILE";

// The key of each option.
const char* optionKey(Option option)
{
    switch (option) {
    case Option::Next1:
        return "Next";
    case Option::Rep1:
        return "Rep";
    case Option::Snd1:
        return "Snd";
    case Option::Disp1:
        break;
    }
    return "Disp";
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

Settings readSettingsFile(const QString& fileName)
{
    const ProfileFile ini(fileName);
    Settings settings;
    QPoint& place = settings.listPlace;
    place = QPoint(ini.readInteger(systemSection, "X", place.x()), ini.readInteger(systemSection, "Y", place.y()));
    QSize& size = settings.listSize;
    size = QSize(ini.readInteger(systemSection, "Width", size.width()), ini.readInteger(systemSection, "Height", size.height()));
    settings.videoPlace = QPoint(ini.readInteger(systemSection, "X2", settings.videoPlace.x()),
                                 ini.readInteger(systemSection, "Y2", settings.videoPlace.y()));
    for (size_t i = 0; i < optionCount; ++i)
        settings.options[i] = ini.readBool(systemSection, optionKey(Option(i)), settings.options[i]);
    settings.playlist = savedEntries(ini);
    return settings;
}

void writeSettingsFile(const QString& fileName, const Settings& settings, WindowPlaces places)
{
    // The user's own settings file may be the first in its folder.
    makeFoldersFor(fileName);
    ProfileFile ini(fileName);

    const auto writePlace = [&](const char* key, int value) {
        if (places == WindowPlaces::write || !ini.value(systemSection, key))
            ini.writeInteger(systemSection, key, value);
    };
    writePlace("X", settings.listPlace.x());
    writePlace("Y", settings.listPlace.y());
    writePlace("Width", settings.listSize.width());
    writePlace("Height", settings.listSize.height());
    writePlace("X2", settings.videoPlace.x());
    writePlace("Y2", settings.videoPlace.y());

    for (size_t i = 0; i < optionCount; ++i)
        ini.writeBool(systemSection, optionKey(Option(i)), settings.options[i]);

    const QByteArrayList& paths = settings.playlist;
    // "F0", "F1", … side by side in one buffer, which the keys then view: a
    // long list costs no allocation per key.
    QByteArray keyText;
    keyText.reserve(paths.size() * 8);
    QList<qsizetype> keyEnds;
    keyEnds.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        std::array<char, 16> digits;
        const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), i).ptr;
        keyText.append('F').append(digits.data(), end - digits.data());
        keyEnds.append(keyText.size());
    }
    QList<ProfileFile::KeyValue> entries;
    entries.reserve(paths.size() + 1);
    entries.append({"Num", QByteArray::number(paths.size())});
    for (qsizetype i = 0, start = 0; i < paths.size(); start = keyEnds.at(i++))
        entries.append({QByteArray::fromRawData(keyText.constData() + start, keyEnds.at(i) - start), paths.at(i)});
    ini.writeKeys(fileSection, entries);

    ini.save();
}

} // namespace kavelo
