// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/VideoDisplay.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSize>
#include <limits>
#include <optional>

namespace kavelo {

// The length of a file that names none, or one too long for an int: the real
// one is known when playback reaches the end.
constexpr int unknownLength = std::numeric_limits<int>::max();

// What a loaded file offers. Units are the device's: frames for a file with
// video, milliseconds for a file without.
struct MediaInfo {
    QSize displaySize; // natural size with the pixel aspect applied; empty without video
    int length = 0;    // frame count, or milliseconds without video, or unknownLength
    double unitsPerSecond = 25; // the frame rate, or 1000 without video
};

// What the engine does while the position stands still, as it says at one
// moment: a file it still plays shows it in one of these.
struct EngineActivity {
    // Where the sound is, in seconds, for a file whose sound plays.
    std::optional<double> soundAt;
    // Data still arrives from the file.
    bool reading = false;
    // How long after the frame shown the next frame the engine holds is due, in seconds.
    std::optional<double> nextFrameDue;
};

// The engine behind the media device. All calls come from the GUI thread.
// A call that waits for the engine waits no later than its deadline: if the
// engine has not answered by then, the call logs it and throws EMCIDeviceError.
class MediaBackend {
public:
    virtual ~MediaBackend() = default;
    // Where the picture goes; called once, before the first load.
    virtual void setDisplay(VideoDisplay display) = 0;
    // Unloads what was loaded, loads a local file, paused at its start, and
    // returns once its length and display size are known. Throws
    // EMCIDeviceError on failure, with nothing left loaded.
    virtual MediaInfo load(const QByteArray& path, QDeadlineTimer deadline) = 0;
    // Nothing is loaded afterwards, even when it throws.
    virtual void unload(QDeadlineTimer deadline) = 0;
    virtual void setPaused(bool paused, QDeadlineTimer deadline) = 0;
    // Seeks exactly to a position in 0..length and returns when it is there.
    virtual void seek(int position, QDeadlineTimer deadline) = 0;
    // Loudness of what is loaded, from 0 (silent) to 1 (as the file has it); never waits.
    virtual void setVolume(double volume) = 0;
    // The position in units, not beyond length.
    virtual int position() = 0;
    // Playback has run into the end of the file (the engine then holds still).
    virtual bool atEnd() = 0;
    // What it does besides moving the position on; nothing where it does not
    // answer in time.
    virtual EngineActivity activity(QDeadlineTimer deadline) = 0;
};

} // namespace kavelo
