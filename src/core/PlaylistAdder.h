// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayList>
#include <QObject>

namespace kavelo {

class PlaylistModel;

// What comes into the playlist: files, folders and drops, the movies among
// them taken and every other path refused with its reason.
class PlaylistAdder final : public QObject {
    Q_OBJECT

public:
    explicit PlaylistAdder(PlaylistModel& playlist) : m_playlist(playlist) {}

    // Adds each path in order, the movies among them; each other one is
    // refused with its reason. The list takes each run of movies in one insertion.
    void addFiles(QByteArrayList paths);
    // Adds the folder's files in the order a file manager shows them by name.
    void addFolder(const QByteArray& folder);
    // Each name a folder's files or a file, in order.
    void addDropped(const QByteArrayList& names);
    // The program has closed: nothing is added any more, not even the rest of an addition under way.
    void stop() { m_stopped = true; }

signals:
    // A path was not added; message says which and why, as the box shows it.
    void refused(const QString& message);

private:
    PlaylistModel& m_playlist;
    bool m_stopped = false;
};

} // namespace kavelo
