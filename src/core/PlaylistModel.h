// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayList>

namespace kavelo {

// The playlist's entries in playlist order, as ListBox1 shows them. An entry
// is its full path as added, bytes in the locale's encoding; its display name
// is the part after the last separator, so the folder part and the display
// name cannot get out of step. Names are decoded only to be shown.
class PlaylistModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int size() const { return static_cast<int>(m_paths.size()); }
    bool isEmpty() const { return m_paths.isEmpty(); }
    QByteArray folder(int i) const;
    QByteArray name(int i) const;
    const QByteArray& fullPath(int i) const { return m_paths.at(i); }
    const QByteArrayList& fullPaths() const { return m_paths; }

    // At the end, in order, as one insertion: views lay out and repaint once.
    void append(QByteArrayList paths);
    void removeAt(int i);
    // Moves entry from to the place of its neighbour to, which takes from's place.
    void moveToNeighbour(int from, int to);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // After every change of the entries, whichever it was.
    void edited();

private:
    QByteArrayList m_paths;
};

} // namespace kavelo
