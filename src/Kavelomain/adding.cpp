// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm1.h"

#include "Errors.h"
#include "FileSystem.h"
#include "ModalBoxes.h"
#include "PathRules.h"

#include <QCollator>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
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
    QLocale locale;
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

QByteArrayList droppedNames(const QMimeData* data)
{
    QByteArrayList names;
    for (const QUrl& url : data->urls()) {
        const QByteArray path = localPath(url);
        if (!path.isEmpty())
            names << path;
    }
    return names;
}

// Takes a drag that brings local files; they are only read, never moved.
bool acceptFiles(QDropEvent* event)
{
    if (!(event->possibleActions() & Qt::CopyAction) || droppedNames(event->mimeData()).isEmpty())
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace

void TForm1::AddFile(const QByteArray& path)
{
    AddFiles({path});
}

void TForm1::AddFiles(QByteArrayList paths)
{
    // The first of the movies not yet in the list.
    qsizetype run = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // After the close sequence (run from the icon's menu while a box of a
        // drop was up) nothing may touch the playlist.
        if (!PathList)
            return;
        const QByteArray& path = paths.at(i);
        const bool movie = isMovie(path);
        if (movie && fitsOneLine(path))
            continue;
        // Whatever runs while the box is up finds every entry before this one.
        PathList->append(paths.mid(run, i - run));
        run = i + 1;
        const QString name = QFile::decodeName(splitPath(path).name);
        modalBoxes().message(name + (movie ? QStringLiteral("はパスに改行を含むため追加できません。")
                                           : QStringLiteral("はMPG,AVIではありません。")));
    }
    if (!PathList)
        return;
    // Usually all are movies: the list takes them as they are.
    PathList->append(run == 0 ? std::move(paths) : paths.sliced(run));
}

void TForm1::AddFolder(const QByteArray& folder)
{
    QByteArrayList names = filesInFolder(folder);
    sortByName(names);
    for (QByteArray& name : names)
        name = joinPath(folder, name);
    AddFiles(std::move(names));
}

void TForm1::WMDropFiles(const QByteArrayList& names)
{
    for (const QByteArray& name : names) {
        if (isFolder(name))
            AddFolder(name);
        else
            AddFile(name);
    }
}

void TForm1::Open1Click()
{
    // Shown as its description alone; the patterns take either case of letters
    // even in a dialog that matches names case-sensitively.
    const auto chosen = modalBoxes().openFile(
        this, QStringLiteral("ムービーファイル(*.MPG,*.AVI) (*.[Mm][Pp][Gg] *.[Aa][Vv][Ii])"), m_lastOpened);
    if (!chosen)
        return;
    m_lastOpened = *chosen;
    AddFile(*chosen);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    acceptFiles(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    acceptFiles(event);
}

void TForm1::dropEvent(QDropEvent* event)
{
    if (!acceptFiles(event))
        return;
    // Handled once the drag is over, so the source is not held while a box is shown.
    QMetaObject::invokeMethod(
        this, [this, names = droppedNames(event->mimeData())] { guarded([&] { WMDropFiles(names); }); },
        Qt::QueuedConnection);
}

} // namespace kavelo
