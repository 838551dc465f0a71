// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PlaylistAdder.h"

#include "core/PlaylistModel.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"

#include <QCollator>
#include <QFile>
#include <algorithm>
#include <vector>

namespace kavelo {

namespace {

bool isMovie(const QByteArray& path)
{
    const PathSyntax& syntax = PathSyntax::native();
    const QByteArray extension = syntax.codePage.upperAscii(fileExtension(path, syntax));
    return extension == ".MPG" || extension == ".AVI";
}

// The settings file keeps one path per line.
bool fitsOneLine(const QByteArray& path)
{
    return !path.contains('\n') && !path.contains('\r');
}

// The order a file manager shows by name: numbers by their value, letters in either case alike.
void sortByName(QByteArrayList& names)
{
    // The user's own order, whatever language the program speaks.
    QLocale locale = QLocale::system();
    // The C locale's collation knows no numbers.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    struct Keyed {
        QCollatorSortKey key;
        QByteArray name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (const QByteArray& name : names)
        keyed.push_back({collator.sortKey(QFile::decodeName(name)), name});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = keyed[i].name;
}

} // namespace

void PlaylistAdder::addFiles(QByteArrayList paths)
{
    // The first of the movies not yet in the list.
    qsizetype run = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // After the close (asked for while the box of a drop was up) nothing may touch the playlist.
        if (m_stopped)
            return;
        const QByteArray& path = paths.at(i);
        const bool movie = isMovie(path);
        if (movie && fitsOneLine(path))
            continue;
        // Whatever runs while the refusal is shown finds every entry before this one.
        m_playlist.append(paths.mid(run, i - run));
        run = i + 1;
        const QString name = QFile::decodeName(splitPath(path).name);
        emit refused(name + (movie ? QStringLiteral("はパスに改行を含むため追加できません。")
                                   : QStringLiteral("はMPG,AVIではありません。")));
    }
    if (m_stopped)
        return;
    // Usually all are movies: the list takes them as they are.
    m_playlist.append(run == 0 ? std::move(paths) : paths.sliced(run));
}

void PlaylistAdder::addFolder(const QByteArray& folder)
{
    QByteArrayList names = filesInFolder(folder);
    sortByName(names);
    for (QByteArray& name : names)
        name = joinPath(folder, name);
    addFiles(std::move(names));
}

void PlaylistAdder::addDropped(const QByteArrayList& names)
{
    for (const QByteArray& name : names) {
        if (isFolder(name))
            addFolder(name);
        else
            addFiles({name});
    }
}

} // namespace kavelo
