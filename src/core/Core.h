// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Options.h"
#include "core/PlaybackController.h"
#include "core/PlaylistModel.h"
#include "core/SettingsSaver.h"
#include "media/MediaPlayer.h"

#include <QByteArrayList>
#include <QObject>
#include <functional>
#include <memory>

namespace kavelo {

// The program without its windows: the playlist, the options, the media
// device, the rules of playback and the settings file kept up to date. It
// tells the windows what happens through signals and never shows anything.
class Core final : public QObject {
    Q_OBJECT

public:
    // The settings are written to settingsFile; places adds where the windows are.
    Core(std::unique_ptr<MediaBackend> backend, QString settingsFile, std::function<void(Settings&)> places);
    ~Core() override;

    PlaylistModel& playlist() { return PathList; }
    const PlaylistModel& playlist() const { return PathList; }
    Options& options() { return m_options; }
    const Options& options() const { return m_options; }
    const MediaPlayer& player() const { return MPlay1; }
    // Where the picture goes: the video window.
    void setDisplay(VideoDisplay display) { MPlay1.setDisplay(std::move(display)); }
    PlaybackController& playback() { return m_playback; }
    const PlaybackController& playback() const { return m_playback; }

    // Adds each path in order, the movies among them; each other one is
    // refused with its reason. The list takes each run of movies in one insertion.
    void addFiles(QByteArrayList paths);
    // Adds the folder's files in the order a file manager shows them by name.
    void addFolder(const QByteArray& folder);
    // Each name a folder's files or a file, in order.
    void addDropped(const QByteArrayList& names);

    // What the settings file is to hold now.
    Settings currentSettings() const;
    // From now on every edit of the playlist and every option reaches the settings file soon.
    void saveSettingsOnChange();
    // Writes the settings file now; throws when the system refuses.
    void saveSettingsNow();

    // The close: the settings written, the movie closed, and nothing touches
    // the playlist any more. A refused write leaves the program as it was;
    // an engine too slow to let go fails the close with the movie closed all
    // the same. Either way the close may be asked for again.
    void close();
    bool isClosed() const { return m_closed; }

signals:
    // After every command that may have changed the open file, the mode or the position.
    void playerChanged();
    // A path was not added; message says which and why, as the box shows it.
    void refused(const QString& message);

private:
    // The entries, folder part and display name together; ListBox1 shows them.
    PlaylistModel PathList;
    Options m_options;
    MediaPlayer MPlay1;
    PlaybackController m_playback;
    const std::function<void(Settings&)> m_places;
    SettingsSaver m_settingsSaver;
    bool m_closed = false;
};

} // namespace kavelo
