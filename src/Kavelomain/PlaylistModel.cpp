// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlaylistModel.h"

#include "PathRules.h"

#include <QFile>

namespace kavelo {

// Both halves are cut from the one stored path at fileNameStart, so folder(i) + name(i) always
// gives the full path back.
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
    // Qt wants the last row inclusive: two paths added to three entries announce rows 3 to 4. An
    // empty batch would announce a last row before the first, hence the return above.
    beginInsertRows({}, size(), size() + static_cast<int>(paths.size()) - 1);
    if (m_paths.isEmpty())
        m_paths = std::move(paths);
    else
        m_paths.append(std::move(paths));
    endInsertRows();
}

void PlaylistModel::removeAt(int i)
{
    beginRemoveRows({}, i, i);
    m_paths.removeAt(i);
    endRemoveRows();
}

void PlaylistModel::exchangeWithNext(int i)
{
    // Entry i + 1 must exist, so i is at most size() - 2. The rows themselves stay put and only
    // their contents change, so a selection keeps its row number and does not follow the entry.
    m_paths.swapItemsAt(i, i + 1);
    emit dataChanged(index(i), index(i + 1));
}

void PlaylistModel::clear()
{
    beginResetModel();
    m_paths.clear();
    endResetModel();
}

int PlaylistModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : size();
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= size())
        return {};
    return QFile::decodeName(name(index.row()));
}

} // namespace kavelo
