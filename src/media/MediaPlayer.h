#pragma once

#include "MediaBackend.h"

#include <QByteArray>
#include <QRect>
#include <functional>
#include <memory>

// The media device the windows play through: open one file, play, pause,
// stop, seek and measure it, in the device's own unit (frames for video,
// milliseconds for sound only).
class MediaPlayer {
public:
    // The values Mode() gives.
    enum TMPModes { mpNotReady = 0, mpStopped = 1, mpPlaying = 2, mpRecording = 3, mpSeeking = 4, mpPaused = 5, mpOpen = 6 };

    explicit MediaPlayer(std::unique_ptr<MediaBackend> backend);
    ~MediaPlayer();

    void setDisplay(QWidget* panel);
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
    // Natural size of the picture at the origin; empty without video.
    QRect DisplayRect() const { return m_displayRect; }
    // How many of the device's units make a second.
    double UnitsPerSecond() const { return m_unitsPerSecond; }

private:
    void requireDevice() const;
    void forgetDevice();
    int knownLength() const;
    void changed() const;

    std::unique_ptr<MediaBackend> m_backend;
    QByteArray m_fileName;
    int m_deviceId = 0;
    int m_nextDeviceId = 1;
    // unknownLength until the end of a file that names none is reached.
    mutable int m_length = 0;
    QRect m_displayRect;
    double m_unitsPerSecond = 25;
    std::function<void()> m_changed;
    enum class State { Stopped, Playing, Paused } m_state = State::Stopped;
};
