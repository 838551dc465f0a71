#include "Playlist.h"

#include <QFile>

QByteArray Playlist::folder(int i) const
{
    const Entry& entry = m_entries.at(i);
    return entry.path.first(entry.nameStart);
}

QByteArray Playlist::name(int i) const
{
    const Entry& entry = m_entries.at(i);
    return entry.path.sliced(entry.nameStart);
}

void Playlist::append(const QByteArray& folder, const QByteArray& name)
{
    const int row = size();
    beginInsertRows({}, row, row);
    m_entries.push_back({folder + name, folder.size()});
    endInsertRows();
}

void Playlist::removeAt(int i)
{
    beginRemoveRows({}, i, i);
    m_entries.erase(m_entries.begin() + i);
    endRemoveRows();
}

void Playlist::exchangeWithNext(int i)
{
    std::swap(m_entries.at(i), m_entries.at(i + 1));
    emit dataChanged(index(i), index(i + 1));
}

void Playlist::clear()
{
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

int Playlist::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : size();
}

QVariant Playlist::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= size())
        return {};
    return QFile::decodeName(name(index.row()));
}
