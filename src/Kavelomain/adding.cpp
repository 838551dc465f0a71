// SPDX-License-Identifier: GPL-3.0-or-later
#include "Kavelomain/TForm1.h"

#include "core/PlaylistAdder.h"
#include "system/FileSystem.h"
#include "widgets/Guarded.h"
#include "widgets/ModalBoxes.h"

#include <QDropEvent>
#include <QMimeData>

namespace kavelo {

namespace {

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
    m_adder.addFiles({path});
}

void TForm1::AddFolder(const QByteArray& folder)
{
    m_adder.addFolder(folder);
}

void TForm1::WMDropFiles(const QByteArrayList& names)
{
    m_adder.addDropped(names);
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
