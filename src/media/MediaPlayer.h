// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaBackend.h"

#include <QByteArray>
#include <QRect>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kavelo {

// How long the engine may keep the program waiting in one user action: for a
// command that opens a file, and for any other, counted from the action's start.
struct MediaBudgets {
    std::chrono::milliseconds open = std::chrono::seconds(10);
    std::chrono::milliseconds other = std::chrono::seconds(5);
};

// The media device the windows play through: open one file, play, pause,
// stop, seek and measure it, in the device's own unit (frames for video,
// milliseconds for sound only).
class MediaPlayer {
public:
    // The device's modes; Mode() gives only mpNotReady (nothing open), mpStopped, mpPlaying and mpPaused.
    enum TMPModes { mpNotReady = 0, mpStopped = 1, mpPlaying = 2, mpRecording = 3, mpSeeking = 4, mpPaused = 5, mpOpen = 6 };

    // One user action, from the input to the last command it gives: its
    // commands count their time from its start, so that together they wait no
    // longer than the longest of them may alone. An action begun within
    // another is part of it. Commands outside an action each start their own.
    class Action {
    public:
        explicit Action(MediaPlayer& player);
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

    private:
        MediaPlayer& m_player;
        const bool m_outermost;
    };

    explicit MediaPlayer(std::unique_ptr<MediaBackend> backend, MediaBudgets budgets = {});
    ~MediaPlayer();

    void setDisplay(VideoDisplay display);
    // Called after every command that may have changed the open file, the mode or the position.
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

    // The file Open opens.
    QByteArray FileName() const { return m_fileName; }
    void setFileName(const QByteArray& fileName) { m_fileName = fileName; }

    // Nonzero exactly while a device is open.
    int DeviceID() const { return m_deviceId; }

    void Open();
    void Close();
    void Play();
    void Pause();
    void Stop();

    int Position() const;
    void setPosition(int position);
    int Length() const;
    int Mode() const;
    // What the engine does besides moving the position on.
    EngineActivity activity() const;
    // From 0 (silent) to 1 (as the file has it), kept from one file to the next.
    double volume() const { return m_volume; }
    void setVolume(double volume);
    // Natural size of the picture at the origin; empty without video.
    QRect DisplayRect() const { return m_displayRect; }
    // How many of the device's units make a second.
    double UnitsPerSecond() const { return m_unitsPerSecond; }

private:
    void requireDevice() const;
    // When a command with this budget must be done, within the action it is part of.
    QDeadlineTimer deadline(std::chrono::milliseconds budget) const;
    void forgetDevice();
    int knownLength() const;
    void changed() const;
    // Runs command, then tells whoever listens, also when it fails: from a
    // catch block, so that a listener's own failure passes on and never
    // meets another exception's unwinding.
    template <class Command>
    void notifyingAfter(Command&& command);

    std::unique_ptr<MediaBackend> m_backend;
    MediaBudgets m_budgets;
    std::optional<std::chrono::steady_clock::time_point> m_actionStart;
    QByteArray m_fileName;
    int m_deviceId = 0;
    int m_nextDeviceId = 1;
    // unknownLength until the end of a file that names none is reached.
    mutable int m_length = 0;
    QRect m_displayRect;
    double m_unitsPerSecond = 25;
    double m_volume = 1;
    std::function<void()> m_changed;
    enum class State { Stopped, Playing, Paused } m_state = State::Stopped;
};

} // namespace kavelo
