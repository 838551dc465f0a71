#include "Playlist.h"

#include <QFile>
#include <iterator>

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

void Playlist::append(std::vector<Entry> entries)
{
    if (entries.empty())
        return;
    beginInsertRows({}, size(), size() + static_cast<int>(entries.size()) - 1);
    if (m_entries.empty())
        m_entries = std::move(entries);
    else
        m_entries.insert(m_entries.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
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
