// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlaybackController.h"

#include "Errors.h"
#include "PathRules.h"

#include <QAction>
#include <QFile>

namespace kavelo {

namespace {
// How far a right-button drag of one pixel moves the scrub target.
constexpr int scrubUnitsPerPixel = 3;
// A damaged file can keep the engine waiting for a frame that never comes: ten seconds without a move.
constexpr int stallPolls = 10;
} // namespace

// Keeps a reference to the list's owning pointer, not to the list itself, so a list the window
// later replaces or resets is seen here too.
PlaybackController::PlaybackController(MediaPlayer& player, const std::unique_ptr<PlaylistModel>& list,
                                       Options options, ListWindow window)
    : m_player(player), m_list(list), m_options(options), m_window(std::move(window))
{
}

bool PlaybackController::repeats() const
{
    return m_options.repeat->isChecked();
}

void PlaybackController::setRepeats(bool repeat)
{
    m_options.repeat->setChecked(repeat);
}

// With three entries and PlayIndex 2 this gives 0 when repeating and -1 otherwise. PlayIndex -1
// gives 0, so Next with nothing started begins at the top.
int PlaybackController::nextEntry() const
{
    if (PlayIndex + 1 < m_list->size())
        return PlayIndex + 1;
    return repeats() && !m_list->isEmpty() ? 0 : -1;
}

// Only entry 0 wraps to the last one; with PlayIndex -1 there is no previous entry, repeating or
// not.
int PlaybackController::previousEntry() const
{
    if (PlayIndex > 0 && PlayIndex <= m_list->size())
        return PlayIndex - 1;
    return repeats() && PlayIndex == 0 ? m_list->size() - 1 : -1;
}

bool PlaybackController::canPlay() const
{
    return isOpen() || !m_list->isEmpty();
}

// During a scrub the device stays where it was paused until the release seeks, so the target is
// reported instead.
int PlaybackController::shownPosition() const
{
    return m_drag.Dragging ? m_drag.DragPos : m_player.Position();
}

void PlaybackController::start(int entry)
{
    if (entry < 0 || entry >= m_list->size())
        return;
    // Set before the file opens, so a movie that fails to open still leaves PlayIndex on its
    // entry.
    PlayIndex = entry;
    const MediaPlayer::Action action(m_player);
    if (isOpen())
        m_player.Close();
    // Forgets the previous movie's stand-still count. No poll has seen -1, so the new movie's
    // first position counts as a move.
    m_lastPosition = -1;
    m_stillPolls = 0;
    m_window.playFile(m_list->fullPath(entry));
}

// Passes on the -1 of nextEntry and previousEntry as "do nothing", leaving both selection and
// playback alone. The selection moves first, so it shows the entry even if opening it throws.
void PlaybackController::startShown(int entry)
{
    if (entry < 0)
        return;
    m_window.select(entry);
    start(entry);
}

bool PlaybackController::poll()
{
    // A paused movie is left out before the end is tested, so scrubbing or stepping to the end
    // does not move the list on.
    if (!isOpen() || PlayIndex < 0 || m_player.Mode() == MediaPlayer::mpPaused || !m_options.advance->isChecked())
        return false;
    const int position = m_player.Position();
    if (position == m_player.Length()) {
        const int next = nextEntry();
        // The finished movie stays open, but PlayIndex -1 makes later polls return at once instead
        // of handling the same end again.
        if (next < 0)
            PlayIndex = -1;
        startShown(next);
        return false;
    }
    checkStill(position);
    return true;
}

// Counts polls in a row at one position. If 40 is first seen now, the count starts at 0 and the
// tenth further poll at 40 closes the movie and throws to the poll's caller.
void PlaybackController::checkStill(int position)
{
    // Only a movie that plays is expected to move: not one paused (a scrub holds it paused), stopped or at its end.
    if (m_player.Mode() != MediaPlayer::mpPlaying || position != m_lastPosition) {
        m_lastPosition = position;
        m_stillPolls = 0;
        return;
    }
    if (++m_stillPolls < stallPolls)
        return;
    // Left as a movie that failed to open is: closed, PlayIndex on it, the list stopped there.
    const QString name = QFile::decodeName(splitPath(m_player.FileName()).name);
    m_player.Close();
    throw EMCIDeviceError(QStringLiteral("%1 は再生を続けられません").arg(name));
}

void PlaybackController::entryRemoved(int i)
{
    if (i == PlayIndex)
        PlayIndex = i - 1;
}

void PlaybackController::entryMoved(int from, int to)
{
    if (from == PlayIndex)
        PlayIndex = to;
}

void PlaybackController::listCleared()
{
    PlayIndex = -1;
}

void PlaybackController::playOrPause()
{
    if (!isOpen())
        return;
    if (m_player.Mode() == MediaPlayer::mpPlaying)
        m_player.Pause();
    else
        m_player.Play();
}

// Differs from playOrPause when the movie is stopped: this pauses it, while playOrPause plays it.
void PlaybackController::resumeOrPause()
{
    if (!isOpen())
        return;
    if (m_player.Mode() == MediaPlayer::mpPaused)
        m_player.Play();
    else
        m_player.Pause();
}

void PlaybackController::play()
{
    if (isOpen() && m_player.Mode() != MediaPlayer::mpPlaying)
        m_player.Play();
}

void PlaybackController::restart()
{
    if (!isOpen())
        return;
    const MediaPlayer::Action action(m_player);
    m_player.Stop();
    m_player.setPosition(0);
    m_player.Play();
    // Sent last, so that whoever listens reads the position after the jump.
    emit seeked();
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
    if (!isOpen())
        return;
    // As the restart does, without playing on.
    const MediaPlayer::Action action(m_player);
    m_player.Stop();
    m_player.setPosition(0);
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
    // Starting the target at the current position makes a release without a move resume where the
    // press was.
    m_drag = {true, x, m_player.Position()};
}

bool PlaybackController::moveScrub(int x)
{
    if (!isOpen() || !m_drag.Dragging)
        return false;
    // Measured from the press, not from the last move, so moves do not add up. Pressed at x 100
    // with the movie at 50, x 110 gives 80, x 90 gives 20 and x 80 gives -10, clamped to 0.
    // Widening before the multiplication keeps a large drag from overflowing.
    m_drag.DragPos = clamped(qint64(m_player.Position()) + qint64(x - m_drag.DragX) * scrubUnitsPerPixel);
    return true;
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

// Goes through the scrub's release, so it also ends a scrub under way and plays a paused movie.
// The position is taken as given; seekBy clamps before it calls this.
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
    if (!isOpen() || !m_options.closeEnds->isChecked())
        return;
    // One unit before the end: a Play at the very end would start the movie over.
    const MediaPlayer::Action action(m_player);
    m_player.Stop();
    m_player.setPosition(m_player.Length() - 1);
    // Playing the last unit brings the movie to its end, where the poll can move the list on as
    // after any other movie.
    m_player.Play();
    emit seeked();
}

void PlaybackController::startSelectedOrFirst()
{
    const int selected = m_window.selected();
    startShown(selected < 0 ? 0 : selected);
}

// Errors thrown by a command are caught here, so callers get a result instead of an exception.
bool PlaybackController::perform(Command command)
{
    return guarded([&] {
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
            // playOrPause toggles, so without this test a Pause command would start a paused movie
            // again.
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
    });
}

} // namespace kavelo
