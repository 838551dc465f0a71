#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <vector>

// The playlist's entries in playlist order, as ListBox1 shows them. An entry
// is its full path as added, bytes in the locale's encoding, and where its
// display name begins in it: the folder part and the display name are one
// string, so they cannot get out of step. Names are decoded only to be shown.
class Playlist final : public QAbstractListModel {
public:
    struct Entry {
        QByteArray path;
        qsizetype nameStart;
    };

    using QAbstractListModel::QAbstractListModel;

    int size() const { return static_cast<int>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    QByteArray folder(int i) const;
    QByteArray name(int i) const;
    const QByteArray& fullPath(int i) const { return m_entries.at(i).path; }

    // At the end, in order, as one insertion: views lay out and repaint once.
    void append(std::vector<Entry> entries);
    void removeAt(int i);
    // Exchanges entries i and i + 1.
    void exchangeWithNext(int i);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<Entry> m_entries;
};
