// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PlaylistModel.h"

#include "system/PathRules.h"

#include <QFile>

namespace kavelo {

QByteArray PlaylistModel::folder(int i) const
{
    const QByteArray& path = m_paths.at(i);
    return path.first(fileNameStart(path));
}

QByteArray PlaylistModel::name(int i) const
{
    const QByteArray& path = m_paths.at(i);
    return path.sliced(fileNameStart(path));
}

void PlaylistModel::append(QByteArrayList paths)
{
    if (paths.isEmpty())
        return;
    // The last row is inclusive: two paths joining three entries announce rows 3 to 4, while no
    // paths would announce 3 to 2.
    beginInsertRows({}, size(), size() + static_cast<int>(paths.size()) - 1);
    // An empty playlist takes the caller's list over whole.
    if (m_paths.isEmpty())
        m_paths = std::move(paths);
    else
        m_paths.append(std::move(paths));
    endInsertRows();
    emit edited();
}

void PlaylistModel::removeAt(int i)
{
    beginRemoveRows({}, i, i);
    m_paths.removeAt(i);
    endRemoveRows();
    emit edited();
}

void PlaylistModel::moveToNeighbour(int from, int to)
{
    // beginMoveRows counts rows as they stand before the move: from 2 to 3 passes 4, which
    // PlaybackController turns back into 3; from 3 to 2 passes 2.
    Q_ASSERT(qAbs(from - to) == 1);
    // A row moved down goes before the row after its neighbour.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_paths.swapItemsAt(from, to);
    endMoveRows();
    emit edited();
}

void PlaylistModel::clear()
{
    // The reset makes PlaybackController set PlayIndex to -1.
    beginResetModel();
    m_paths.clear();
    endResetModel();
    emit edited();
}

int PlaylistModel::rowCount(const QModelIndex& parent) const
{
    // Entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : size();
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= size())
        return {};
    return QFile::decodeName(name(index.row()));
}

} // namespace kavelo
