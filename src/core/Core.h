// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Options.h"
#include "core/PlaybackController.h"
#include "core/PlaylistAdder.h"
#include "core/PlaylistModel.h"
#include "media/MediaPlayer.h"

#include <memory>

namespace kavelo {

// The program without its windows: the playlist and what comes into it, the
// options, the media device and the rules of playback. Each part tells what
// happens through its own signals; none shows anything.
class Core final {
public:
    explicit Core(std::unique_ptr<MediaBackend> backend);

    PlaylistModel& playlist() { return PathList; }
    const PlaylistModel& playlist() const { return PathList; }
    PlaylistAdder& adder() { return m_adder; }
    Options& options() { return m_options; }
    const Options& options() const { return m_options; }
    const MediaPlayer& player() const { return MPlay1; }
    // Where the picture goes: the video window.
    void setDisplay(VideoDisplay display) { MPlay1.setDisplay(std::move(display)); }
    PlaybackController& playback() { return m_playback; }
    const PlaybackController& playback() const { return m_playback; }

    // The close: the movie closed, and nothing touches the playlist any more.
    // An engine too slow to let go fails the close with the movie closed all
    // the same, and the close may be asked for again.
    void close();
    bool isClosed() const { return m_closed; }

private:
    // The entries, folder part and display name together; ListBox1 shows them.
    PlaylistModel PathList;
    PlaylistAdder m_adder{PathList};
    Options m_options;
    MediaPlayer MPlay1;
    PlaybackController m_playback;
    bool m_closed = false;
};

} // namespace kavelo
