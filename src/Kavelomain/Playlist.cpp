/*
 * Holds the playlist as full paths in one byte array list and shows it to Qt's views as a flat
 * model. Folder and name are cut from the path on request, and the name is decoded only for
 * display. Each edit tells the views about its change, so rows and paths stay in step.
 */
#include "Playlist.h"

#include "PathRules.h"

#include <QFile>

QByteArray Playlist::folder(int i) const
{
    const QByteArray& path = m_paths.at(i);
    return path.first(fileNameStart(path));
}

QByteArray Playlist::name(int i) const
{
    const QByteArray& path = m_paths.at(i);
    return path.sliced(fileNameStart(path));
}

void Playlist::append(QByteArrayList paths)
{
    // An empty insertion would announce a last row before the first.
    if (paths.isEmpty())
        return;
    // The last row is inclusive: two paths added to three make rows 3 to 4.
    beginInsertRows({}, size(), size() + static_cast<int>(paths.size()) - 1);
    if (m_paths.isEmpty())
        m_paths = std::move(paths);
    else
        m_paths.append(std::move(paths));
    endInsertRows();
}

void Playlist::removeAt(int i)
{
    beginRemoveRows({}, i, i);
    m_paths.removeAt(i);
    endRemoveRows();
}

// Entry i needs one after it.
void Playlist::exchangeWithNext(int i)
{
    m_paths.swapItemsAt(i, i + 1);
    emit dataChanged(index(i), index(i + 1));
}

void Playlist::clear()
{
    beginResetModel();
    m_paths.clear();
    endResetModel();
}

int Playlist::rowCount(const QModelIndex& parent) const
{
    // Entries have no children, so only the root has rows.
    return parent.isValid() ? 0 : size();
}

QVariant Playlist::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= size())
        return {};
    return QFile::decodeName(name(index.row()));
}
