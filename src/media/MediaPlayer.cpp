// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MediaPlayer.h"

#include "system/Errors.h"

#include <algorithm>
#include <cmath>

namespace kavelo {

namespace {
const QString noDevice = QStringLiteral("MCI ﾃﾞﾊﾞｲｽがありません");
}

MediaPlayer::Action::Action(MediaPlayer& player) : m_player(player), m_outermost(!player.m_actionStart)
{
    if (m_outermost)
        m_player.m_actionStart = std::chrono::steady_clock::now();
}

MediaPlayer::Action::~Action()
{
    if (m_outermost)
        m_player.m_actionStart.reset();
}

MediaPlayer::MediaPlayer(std::unique_ptr<MediaBackend> backend, MediaBudgets budgets)
    : m_backend(std::move(backend)), m_budgets(budgets)
{
}

MediaPlayer::~MediaPlayer()
{
    // Whoever listened may be gone already.
    m_changed = nullptr;
    try {
        Close();
    } catch (const EMCIDeviceError&) {
        // An engine too slow to let go has said so in the log; nobody is left to tell.
    }
}

void MediaPlayer::setDisplay(VideoDisplay display)
{
    m_backend->setDisplay(std::move(display));
}

void MediaPlayer::requireDevice() const
{
    if (m_deviceId == 0)
        throw EMCIDeviceError(noDevice);
}

QDeadlineTimer MediaPlayer::deadline(std::chrono::milliseconds budget) const
{
    return QDeadlineTimer(m_actionStart.value_or(std::chrono::steady_clock::now()) + budget, Qt::PreciseTimer);
}

void MediaPlayer::Open()
{
    // The engine unloads what was open as part of the load, within its time.
    forgetDevice();
    const MediaInfo info = m_backend->load(m_fileName, deadline(m_budgets.open));
    m_length = std::max(info.length, 0);
    m_displayRect = QRect(QPoint(0, 0), info.displaySize);
    m_unitsPerSecond = info.unitsPerSecond;
    m_backend->setVolume(m_volume);
    m_state = State::Stopped;
    m_deviceId = m_nextDeviceId;
    // Device identifiers are 16 bits and never 0.
    m_nextDeviceId = m_nextDeviceId == 0xFFFF ? 1 : m_nextDeviceId + 1;
    changed();
}

void MediaPlayer::setVolume(double volume)
{
    // A client may send anything: beyond the ends is the end, not a number is nothing.
    if (std::isnan(volume))
        return;
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_deviceId != 0)
        m_backend->setVolume(m_volume);
    changed();
}

void MediaPlayer::Close()
{
    if (m_deviceId == 0)
        return;
    // Closed also when the engine is slow to let go: it has been told to.
    try {
        m_backend->unload(deadline(m_budgets.other));
    } catch (...) {
        forgetDevice();
        throw;
    }
    forgetDevice();
}

void MediaPlayer::forgetDevice()
{
    m_deviceId = 0;
    m_length = 0;
    m_displayRect = QRect();
    m_state = State::Stopped;
    changed();
}

void MediaPlayer::changed() const
{
    if (m_changed)
        m_changed();
}

template <class Command>
void MediaPlayer::notifyingAfter(Command&& command)
{
    try {
        command();
    } catch (...) {
        changed();
        throw;
    }
    changed();
}

int MediaPlayer::knownLength() const
{
    // One short of the top, so that a step past the end still fits an int.
    if (m_length == unknownLength && m_backend->atEnd())
        m_length = std::clamp(m_backend->position(), 0, unknownLength - 1);
    return m_length;
}

void MediaPlayer::Play()
{
    requireDevice();
    notifyingAfter([this] {
        const QDeadlineTimer due = deadline(m_budgets.other);
        if (m_backend->atEnd())
            m_backend->seek(0, due);
        m_backend->setPaused(false, due);
        m_state = State::Playing;
    });
}

void MediaPlayer::Pause()
{
    requireDevice();
    notifyingAfter([this] {
        switch (Mode()) {
        case mpPlaying:
            m_backend->setPaused(true, deadline(m_budgets.other));
            m_state = State::Paused;
            break;
        case mpPaused:
            m_backend->setPaused(false, deadline(m_budgets.other));
            m_state = State::Playing;
            break;
        default:
            break;
        }
    });
}

void MediaPlayer::Stop()
{
    requireDevice();
    notifyingAfter([this] {
        m_backend->setPaused(true, deadline(m_budgets.other));
        m_state = State::Stopped;
    });
}

int MediaPlayer::Position() const
{
    if (m_deviceId == 0)
        return 0;
    const int length = knownLength();
    const int position = m_backend->position();
    // A file that plays on past the length its header gave has reached that length.
    if (m_backend->atEnd() || position > length)
        return length;
    // Only the end itself reads as the length.
    return std::clamp(position, 0, std::max(length - 1, 0));
}

void MediaPlayer::setPosition(int position)
{
    requireDevice();
    // The device refuses a place outside the movie; that is not reported.
    if (position < 0 || position > knownLength())
        return;
    notifyingAfter([this, position] {
        const QDeadlineTimer due = deadline(m_budgets.other);
        if (m_state == State::Playing) {
            m_backend->setPaused(true, due);
            m_state = State::Stopped;
        }
        m_backend->seek(position, due);
    });
}

int MediaPlayer::Length() const
{
    requireDevice();
    return knownLength();
}

EngineActivity MediaPlayer::activity() const
{
    requireDevice();
    return m_backend->activity(deadline(m_budgets.other));
}

int MediaPlayer::Mode() const
{
    if (m_deviceId == 0)
        return mpNotReady;
    if (m_backend->atEnd())
        return mpStopped;
    switch (m_state) {
    case State::Playing:
        return mpPlaying;
    case State::Paused:
        return mpPaused;
    case State::Stopped:
        break;
    }
    return mpStopped;
}

} // namespace kavelo
