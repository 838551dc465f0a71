// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PlaybackController.h"

#include "system/Errors.h"
#include "system/PathRules.h"

#include <QFile>
#include <cmath>

namespace kavelo {

namespace {
// How far a right-button drag of one pixel moves the scrub target.
constexpr int scrubUnitsPerPixel = 3;
// A damaged file can keep the engine waiting for a frame that never comes:
// fifteen seconds without a move and without a sign of the engine playing
// on. One damaged MPEG-2 file stood still for ten before it went on.
constexpr int stallPolls = 15;
// A frame the engine holds and knows is due this soon is waited for.
constexpr double longestKnownWait = 60;
} // namespace

PlaybackController::PlaybackController(MediaPlayer& player, const PlaylistModel& list, Options& options)
    : m_player(player), m_list(list), m_options(options)
{
    // The entry removed or moved is followed; the others keep their numbers.
    connect(&m_list, &PlaylistModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (PlayIndex >= first && PlayIndex <= last)
            PlayIndex = first - 1;
    });
    connect(&m_list, &PlaylistModel::rowsMoved, this, [this](const QModelIndex&, int from, int, const QModelIndex&, int before) {
        if (PlayIndex == from)
            PlayIndex = before > from ? before - 1 : before;
    });
    connect(&m_list, &PlaylistModel::modelReset, this, [this] { PlayIndex = -1; });
    m_player.setChangeHandler([this] { emit stateChanged(); });
    // What can follow, and whether there is anything to play, change with the entries and the options.
    connect(&m_list, &PlaylistModel::edited, this, &PlaybackController::stateChanged);
    connect(&m_options, &Options::changed, this, &PlaybackController::stateChanged);
}

PlaybackController::~PlaybackController()
{
    m_player.setChangeHandler(nullptr);
}

int PlaybackController::nextEntry() const
{
    if (PlayIndex + 1 < m_list.size())
        return PlayIndex + 1;
    return repeats() && !m_list.isEmpty() ? 0 : -1;
}

int PlaybackController::previousEntry() const
{
    if (PlayIndex > 0 && PlayIndex <= m_list.size())
        return PlayIndex - 1;
    return repeats() && PlayIndex == 0 ? m_list.size() - 1 : -1;
}

bool PlaybackController::canPlay() const
{
    return isOpen() || !m_list.isEmpty();
}

int PlaybackController::shownPosition() const
{
    return m_drag.Dragging ? m_drag.DragPos : m_player.Position();
}

void PlaybackController::start(int entry, StartedBy by)
{
    if (entry < 0 || entry >= m_list.size())
        return;
    PlayIndex = entry;
    const MediaPlayer::Action action(m_player);
    if (isOpen())
        m_player.Close();
    m_lastPosition = -1;
    m_stillPolls = 0;
    m_lastSound.reset();
    // A copy: a slot of the open or its signal may edit the list.
    const QByteArray fullPath = m_list.fullPath(entry);
    m_player.setFileName(fullPath);
    m_player.Open();
    emit opened(m_player.DisplayRect().size(), fullPath, by);
    m_player.Play();
}

void PlaybackController::startShown(int entry, StartedBy by)
{
    if (entry < 0)
        return;
    emit entryShown(entry);
    start(entry, by);
}

void PlaybackController::poll()
{
    emit stateChanged();
    if (pollOnce())
        emit progress(m_player.Position(), m_player.Length());
}

bool PlaybackController::pollOnce()
{
    if (!isOpen() || PlayIndex < 0 || m_player.Mode() == MediaPlayer::mpPaused || !m_options[Option::Next1])
        return false;
    const int position = m_player.Position();
    if (position == m_player.Length()) {
        const int next = nextEntry();
        if (next < 0)
            PlayIndex = -1;
        startShown(next, StartedBy::List);
        return false;
    }
    checkStill(position);
    return true;
}

void PlaybackController::checkStill(int position)
{
    // Only a movie that plays is expected to move: not one paused (a scrub holds it paused), stopped or at its end.
    const bool moved = position != m_lastPosition;
    m_lastPosition = position;
    if (m_player.Mode() != MediaPlayer::mpPlaying || moved) {
        m_stillPolls = 0;
        m_lastSound.reset();
        return;
    }
    // The picture stands still, but the engine may still play: its sound goes
    // on, or data still arrives, or the next frame is due soon.
    const EngineActivity now = m_player.activity();
    const bool soundPlays = now.soundAt && m_lastSound && *now.soundAt != *m_lastSound;
    m_lastSound = now.soundAt;
    if (soundPlays || now.reading) {
        m_stillPolls = 0;
        return;
    }
    const bool dueSoon = now.nextFrameDue && *now.nextFrameDue <= longestKnownWait;
    if (++m_stillPolls < stallPolls + (dueSoon ? int(std::ceil(*now.nextFrameDue)) : 0))
        return;
    // Left as a movie that failed to open is: closed, PlayIndex on it, the list stopped there.
    const QString name = QFile::decodeName(splitPath(m_player.FileName()).name);
    m_player.Close();
    throw EMCIDeviceError(QStringLiteral("%1 は再生を続けられません").arg(name));
}

void PlaybackController::playIf(bool play)
{
    if (!isOpen())
        return;
    if (play)
        m_player.Play();
    else
        m_player.Pause();
}

void PlaybackController::playOrPause()
{
    playIf(m_player.Mode() != MediaPlayer::mpPlaying);
}

void PlaybackController::resumeOrPause()
{
    playIf(m_player.Mode() == MediaPlayer::mpPaused);
}

void PlaybackController::play()
{
    if (isOpen() && m_player.Mode() != MediaPlayer::mpPlaying)
        m_player.Play();
}

void PlaybackController::restart()
{
    if (isOpen())
        stopAt(0, true);
}

void PlaybackController::step(int units)
{
    if (!isOpen())
        return;
    const MediaPlayer::Action action(m_player);
    if (m_player.Mode() != MediaPlayer::mpPaused)
        m_player.Pause();
    m_player.setPosition(m_player.Position() + units);
    emit seeked();
}

void PlaybackController::stop()
{
    if (isOpen())
        stopAt(0, false);
}

void PlaybackController::stopAt(int position, bool playOn)
{
    const MediaPlayer::Action action(m_player);
    m_player.Stop();
    m_player.setPosition(position);
    if (playOn)
        m_player.Play();
    emit seeked();
}

int PlaybackController::clamped(qint64 target) const
{
    // Wide: a movie of unknown length is as long as an int allows.
    const int length = m_player.Length();
    if (target < 0)
        return 0;
    return target > length ? length - 1 : int(target);
}

void PlaybackController::beginScrub(int x)
{
    if (!isOpen())
        return;
    if (m_player.Mode() != MediaPlayer::mpPaused)
        m_player.Pause();
    m_drag = {true, x, m_player.Position()};
}

void PlaybackController::moveScrub(int x)
{
    if (!isOpen() || !m_drag.Dragging)
        return;
    m_drag.DragPos = clamped(qint64(m_player.Position()) + qint64(x - m_drag.DragX) * scrubUnitsPerPixel);
    emit progress(m_drag.DragPos, m_player.Length());
}

void PlaybackController::endScrub()
{
    // A release that no press on the panel began seeks all the same.
    if (!isOpen())
        return;
    m_drag.Dragging = false;
    const MediaPlayer::Action action(m_player);
    m_player.setPosition(m_drag.DragPos);
    m_player.Play();
    emit seeked();
}

void PlaybackController::seek(int position)
{
    if (!isOpen())
        return;
    m_drag.DragPos = position;
    endScrub();
}

void PlaybackController::seekBy(qint64 units)
{
    if (isOpen())
        seek(clamped(m_player.Position() + units));
}

void PlaybackController::videoClosed()
{
    if (!isOpen() || !m_options[Option::Snd1])
        return;
    // One unit before the end: a Play at the very end would start the movie over.
    stopAt(m_player.Length() - 1, true);
}

void PlaybackController::startSelectedOrFirst()
{
    const int selected = m_selected();
    startShown(selected < 0 ? 0 : selected);
}

void PlaybackController::perform(Command command)
{
    switch (command) {
    case Command::PlayPause:
        if (isOpen())
            playOrPause();
        else
            startSelectedOrFirst();
        break;
    case Command::Play:
        if (isOpen())
            play();
        else
            startSelectedOrFirst();
        break;
    case Command::Pause:
        if (m_player.Mode() == MediaPlayer::mpPlaying)
            playOrPause();
        break;
    case Command::Stop:
        stop();
        break;
    case Command::Next:
        startShown(nextEntry());
        break;
    case Command::Previous:
        startShown(previousEntry());
        break;
    }
}

} // namespace kavelo
