// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvBackend.h"

#include "media/MediaLog.h"
#include "media/MpvClient.h"
#include "media/MpvCore.h"
#include "media/MpvLibrary.h"
#include "media/Subtitles.h"
#include "media/VideoSurface.h"
#include "system/Errors.h"
#include "system/FileSystem.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace kavelo {

namespace {
const QString unknownError = QStringLiteral("原因不明のｴﾗｰ");
const QString unrecognisedFormat = QStringLiteral("ﾌｧｲﾙの形式を認識できません");
const QString unreadable = QStringLiteral("ﾌｧｲﾙを読み込めません");
const QString nothingPlayable = QStringLiteral("再生できる映像も音声もありません");
const QString tooSlow = QStringLiteral("時間内に開けませんでした");
const QString noAnswer = QStringLiteral("再生ｴﾝｼﾞﾝが時間内に応答しませんでした");

// The engine's failure in the user's words; its own text goes to the log.
QString failureText(int error)
{
    switch (error) {
    case MPV_ERROR_UNKNOWN_FORMAT:
        return unrecognisedFormat;
    case MPV_ERROR_LOADING_FAILED:
        return unreadable;
    case MPV_ERROR_NOTHING_TO_PLAY:
        return nothingPlayable;
    default:
        return unknownError;
    }
}

// Units as an int: a hostile file may claim any time, and none may wrap.
int saturatedUnits(double units)
{
    if (!(units > 0))
        return 0;
    if (units >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::lround(units));
}

enum Observed : uint64_t { TimePos = 1, EofReached, Pause, DWidth, DHeight, Width, Height };

// The picture held still by an arrived seek, or by playing on from the last
// unit, until playback goes on; and where it is: mpv's time-pos cannot say it
// near the end, as once the video has run out it follows the sound still
// buffered, some frames behind.
struct HeldFrame {
    int unit = 0;
    // The end itself. The last frame is not the end yet, though mpv says so,
    // until playback goes on from it.
    bool isEnd = false;
};

// Where playback of the loaded file is, in its units, and whether it has
// reached the end: from what the engine said last and what we asked of it.
struct Position {
    double timePos = 0;
    bool eofReached = false;
    // Played on by our request, seen playing, and since paused by the engine
    // itself: it does that only on reaching the end, also where a damaged
    // file keeps eof-reached from turning true. A pause reported before the
    // engine was seen playing is one from before our request.
    bool playing = false;
    bool seenPlaying = false;
    bool pausedAtEnd = false;
    double origin = 0; // time of the first frame
    double unitsPerSecond = 1000;
    int length = 0;
    std::optional<HeldFrame> held;

    int unit() const { return held ? held->unit : saturatedUnits((timePos - origin) * unitsPerSecond); }
    bool atEnd() const { return held ? held->isEnd : eofReached || pausedAtEnd; }
    double seconds(int unit) const { return origin + unit / unitsPerSecond; }

    void pauseReported(bool paused)
    {
        if (!playing)
            return;
        pausedAtEnd = paused && seenPlaying;
        seenPlaying = !paused;
    }
};

// "./" keeps a relative path from being read as a protocol or URL.
QByteArray asLocalFile(const QByteArray& path)
{
    return path.startsWith('/') ? path : "./" + path;
}

[[noreturn]] void timedOut(const QByteArray& path, const char* request)
{
    qCWarning(lcMedia, "%s: no answer to %s in time", path.constData(), request);
    throw EMCIDeviceError(noAnswer);
}
}

struct MpvBackend::Private {
    std::optional<VideoOutput> output;
    VideoDisplay display;
    // The video window may end it first; otherwise it ends with the engine.
    QPointer<VideoSurface> surface;
    // A local-file option the engine refused: then nothing may be opened.
    QByteArray refusedOption;
    // Made with the first load; the core goes with it.
    std::optional<MpvClient> client;
    SubtitleSearch subtitles;
    // The request adding the loaded file's subtitle; 0 when none.
    uint64_t subtitleAdded = 0;

    // The file being loaded or loaded; entryId -1 when none.
    QByteArray path;
    qint64 entryId = -1;
    // The file the engine started last: events of a file given up on are not this one's.
    qint64 startedEntry = -1;
    bool fileLoaded = false;
    bool ended = false;
    int endError = 0;
    int restarts = 0;
    qint64 dwidth = 0;
    qint64 dheight = 0;
    // The frame as decoded, for the surface.
    qint64 width = 0;
    qint64 height = 0;
    Position position;

    void resetFile()
    {
        path.clear();
        entryId = -1;
        fileLoaded = ended = false;
        endError = 0;
        restarts = 0;
        dwidth = dheight = 0;
        position = {};
    }

    void handle(const mpv_event& event)
    {
        switch (event.event_id) {
        case MPV_EVENT_PROPERTY_CHANGE:
            observed(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
            break;
        case MPV_EVENT_START_FILE:
            startedEntry = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
            break;
        case MPV_EVENT_FILE_LOADED:
            if (startedEntry == entryId)
                fileLoaded = true;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (startedEntry == entryId)
                ++restarts;
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (end->playlist_entry_id == entryId) {
                ended = true;
                endError = end->reason == MPV_END_FILE_REASON_ERROR ? end->error : 0;
            }
            break;
        }
        default:
            break;
        }
    }

    void observed(uint64_t id, const mpv_event_property& property)
    {
        const bool known = property.format != MPV_FORMAT_NONE;
        switch (id) {
        case TimePos:
            position.timePos = known ? *static_cast<double*>(property.data) : 0;
            break;
        case EofReached:
            position.eofReached = known && *static_cast<int*>(property.data);
            break;
        case Pause:
            if (known && entryId >= 0)
                position.pauseReported(*static_cast<int*>(property.data));
            break;
        case DWidth:
            dwidth = known ? *static_cast<int64_t*>(property.data) : 0;
            movieSizeChanged();
            break;
        case DHeight:
            dheight = known ? *static_cast<int64_t*>(property.data) : 0;
            movieSizeChanged();
            break;
        case Width:
            width = known ? *static_cast<int64_t*>(property.data) : 0;
            movieSizeChanged();
            break;
        case Height:
            height = known ? *static_cast<int64_t*>(property.data) : 0;
            movieSizeChanged();
            break;
        default:
            break;
        }
    }

    void movieSizeChanged()
    {
        if (surface)
            surface->setMovie(QSize(int(width), int(height)), QSize(int(dwidth), int(dheight)));
    }

    // Whether the engine let go of the file by the deadline. It is forgotten
    // either way: what is still under way then finishes on its own.
    bool stop(QDeadlineTimer deadline)
    {
        // A subtitle still being added is given up with the file.
        std::vector<uint64_t> requests{client->command({"stop"})};
        if (subtitleAdded)
            requests.insert(requests.begin(), std::exchange(subtitleAdded, 0));
        const bool stopped = client->await(requests, deadline)
            && (entryId < 0 || client->waitUntil([this] { return ended; }, deadline));
        resetFile();
        return stopped;
    }

    [[noreturn]] void failLoad(const QString& text, QDeadlineTimer deadline)
    {
        qCWarning(lcMedia, "%s: %s", path.constData(), qUtf8Printable(text));
        stop(deadline);
        throw EMCIDeviceError(text);
    }

    [[noreturn]] void failLoad(int error, QDeadlineTimer deadline)
    {
        qCWarning(lcMedia, "%s: %s", path.constData(), error < 0 ? libmpv().error_string(error) : "ended while loading");
        stop(deadline);
        throw EMCIDeviceError(failureText(error));
    }

    // The phases of a load. Each fails the load when the engine refuses or is
    // too slow, so that nothing is left loaded.

    // The file's subtitle, added once its first frame is up: opened with the
    // file, it took the first picture some milliseconds more (libavformat's
    // probe and libass's font set-up, at every open). The search may take a
    // little of the open's time, no more: a disk that slow gets the movie
    // without it. A subtitle that fails to open is left out silently.
    void addSubtitle(QDeadlineTimer deadline)
    {
        const QDeadlineTimer searchTime(std::min<qint64>(deadline.remainingTime(), 1000));
        if (!client->waitUntil([this] { return subtitles.done(); }, searchTime))
            return;
        const std::optional<SubtitleSearch::Found> found = subtitles.found();
        if (!found)
            return;
        // For this file only. "+" has the engine take the encoding as given:
        // it would read any text that is also valid UTF-8 as UTF-8, and
        // ISO-2022-JP is all ASCII.
        client->setTextUnawaited("file-local-options/sub-codepage", '+' + found->encoding);
        subtitleAdded = client->command({"sub-add", asLocalFile(found->path).constData(), "select"});
    }

    // The file asked for, opening paused: requests run in order.
    void startLoading(QDeadlineTimer deadline)
    {
        const QByteArray local = asLocalFile(path);
        const auto replies =
            client->await({client->setFlag("pause", true), client->command({"loadfile", local.constData(), "replace"})}, deadline);
        if (!replies)
            failLoad(tooSlow, deadline);
        const MpvClient::Reply& loaded = (*replies)[1];
        if (loaded.error < 0)
            failLoad(loaded.error, deadline);
        entryId = loaded.value.toMap().value(QStringLiteral("playlist_entry_id"), -1).toLongLong();
    }

    // Paused at the start with the first frame decoded.
    void awaitFirstFrame(QDeadlineTimer deadline)
    {
        if (!client->waitUntil([this] { return ended || (fileLoaded && restarts > 0); }, deadline))
            failLoad(tooSlow, deadline);
        if (ended)
            failLoad(endError, deadline);
    }

    // Whether the file shows a picture; if so, its display size is known after.
    bool awaitOutputs(QDeadlineTimer deadline)
    {
        const auto outputs = client->await({client->get("vo-configured"), client->get("audio-params")}, deadline);
        if (!outputs)
            failLoad(tooSlow, deadline);
        const bool video = (*outputs)[0].value.toBool();
        if (!video && (*outputs)[1].error < 0)
            failLoad(MPV_ERROR_NOTHING_TO_PLAY, deadline);
        if (video && !client->waitUntil([this] { return ended || (dwidth > 0 && dheight > 0); }, deadline))
            failLoad(tooSlow, deadline);
        if (ended)
            failLoad(endError, deadline);
        return video;
    }

    // Where the file starts, its unit and its length in units.
    void readTiming(bool video, QDeadlineTimer deadline)
    {
        const auto timing =
            client->await({client->get("time-pos"), client->get("duration"), client->get("container-fps")}, deadline);
        if (!timing)
            failLoad(tooSlow, deadline);
        const MpvClient::Reply& duration = (*timing)[1];
        position.origin = (*timing)[0].value.toDouble();
        // Streams that name no rate get mpv's own default.
        const double rate = (*timing)[2].value.toDouble();
        position.unitsPerSecond = video ? (rate > 0 ? rate : 25.0) : 1000.0;
        const double units = (duration.value.toDouble() - position.origin) * position.unitsPerSecond;
        // Without a length of its own a file plays until its end tells it.
        position.length = duration.error >= 0 && units > 0 ? saturatedUnits(units) : unknownLength;
    }
};

MpvBackend::MpvBackend(std::optional<VideoOutput> output) : d(std::make_unique<Private>())
{
    d->output = output;
}

MpvBackend::~MpvBackend()
{
    // The surface, and the render context with it, goes before the core it belongs to, which goes with d.
    delete d->surface;
}

void MpvBackend::setDisplay(VideoDisplay display)
{
    d->display = std::move(display);
}

void MpvBackend::loadEngineOnceShown(QObject& window)
{
    loadLibmpvOnceShown(window);
}

// The engine and its picture are made for the first movie opened: a
// program that only shows its list carries neither.
void MpvBackend::start()
{
    mpv_handle* mpv = newCore(d->refusedOption);
    if (!mpv)
        throw EMCIDeviceError(unknownError);
    MpvClient& client = d->client.emplace(
        mpv, [this](const mpv_event& event) { d->handle(event); },
        [this] {
            if (d->surface)
                d->surface->takeFrame();
        });
    client.observe(TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    client.observe(EofReached, "eof-reached", MPV_FORMAT_FLAG);
    client.observe(Pause, "pause", MPV_FORMAT_FLAG);
    client.observe(DWidth, "dwidth", MPV_FORMAT_INT64);
    client.observe(DHeight, "dheight", MPV_FORMAT_INT64);
    client.observe(Width, "width", MPV_FORMAT_INT64);
    client.observe(Height, "height", MPV_FORMAT_INT64);
    // Subtitles in the windows' font, so kanji take their Japanese forms; an
    // ASS style's font that is not installed falls back to it too.
    client.setTextUnawaited("sub-font", QFontInfo(QGuiApplication::font()).family().toUtf8());
    if (d->display.embed) {
        d->surface = new VideoSurface(mpv, d->output ? *d->output : suitedVideoOutput(), d->display.mouse, d->display.keys);
        d->display.embed(d->surface);
    }
}

MediaInfo MpvBackend::load(const QByteArray& path, QDeadlineTimer deadline)
{
    // The whole open keeps to the deadline: unloading what was loaded,
    // loading, and cleaning up after a failure.
    if (!d->client)
        start();
    // Looked for while what was loaded lets go.
    d->subtitles.start(path);
    const bool unloaded = d->entryId < 0 || d->stop(deadline);
    if (!d->refusedOption.isEmpty())
        throw EMCIDeviceError(QStringLiteral("再生ｴﾝｼﾞﾝが設定 %1 を受け付けないため開けません").arg(QString::fromLatin1(d->refusedOption)));
    d->path = path;
    if (!unloaded)
        d->failLoad(tooSlow, deadline);
    // Only a regular file: a pipe or device could keep mpv waiting for ever.
    if (!isRegularFile(path))
        d->failLoad(MPV_ERROR_LOADING_FAILED, deadline);
    d->startLoading(deadline);
    d->awaitFirstFrame(deadline);
    const bool video = d->awaitOutputs(deadline);
    d->readTiming(video, deadline);
    d->addSubtitle(deadline);

    MediaInfo info;
    info.length = d->position.length;
    info.unitsPerSecond = d->position.unitsPerSecond;
    if (video)
        info.displaySize = QSize(static_cast<int>(d->dwidth), static_cast<int>(d->dheight));
    return info;
}

void MpvBackend::unload(QDeadlineTimer deadline)
{
    if (d->entryId < 0)
        return;
    const QByteArray path = d->path;
    if (!d->stop(deadline))
        timedOut(path, "stop");
}

void MpvBackend::setPaused(bool paused, QDeadlineTimer deadline)
{
    if (!d->client)
        return;
    Position& at = d->position;
    if (!paused) {
        // Resumed on its last unit, a file may never report its end: the
        // engine can be left with nothing to play. It is at its end at once.
        if (d->entryId >= 0 && at.length != unknownLength && at.unit() >= at.length - 1) {
            at.held = HeldFrame{at.unit(), true};
            return;
        }
        at.held.reset();
        at.playing = true;
        at.seenPlaying = at.pausedAtEnd = false;
        d->client->setFlagUnawaited("pause", false);
        return;
    }
    at.playing = false;
    // Requests run in order: read after the pause has taken, the position is
    // the frame playback halted on, not a report still on its way.
    const auto halted = d->client->await({d->client->setFlag("pause", true), d->client->get("time-pos")}, deadline);
    if (!halted)
        timedOut(d->path, "pause");
    const MpvClient::Reply& timePos = (*halted)[1];
    if (d->entryId >= 0 && timePos.error >= 0)
        at.timePos = timePos.value.toDouble();
}

void MpvBackend::setVolume(double volume)
{
    if (d->client)
        d->client->setNumberUnawaited("volume", volume * 100);
}

void MpvBackend::seek(int position, QDeadlineTimer deadline)
{
    if (d->entryId < 0)
        return;
    Position& at = d->position;
    // The end itself is held on the last frame.
    const bool toEnd = position >= at.length;
    const int unit = std::clamp(position, 0, std::max(at.length - 1, 0));
    const QByteArray seconds = QByteArray::number(at.seconds(unit), 'f', 6);
    const int restarts = d->restarts;
    const auto sought = d->client->await({d->client->command({"seek", seconds.constData(), "absolute+exact"})}, deadline);
    if (!sought)
        timedOut(d->path, "seek");
    const bool arrived = (*sought)[0].error >= 0;
    if (arrived && !d->client->waitUntil([&] { return d->restarts > restarts || d->ended; }, deadline))
        timedOut(d->path, "seek");
    // Sound is sought only roughly near its end; the end is held all the same.
    if (!arrived && !toEnd)
        return;
    if (arrived) {
        const auto eof = d->client->await({d->client->get("eof-reached")}, deadline);
        if (!eof)
            timedOut(d->path, "seek");
        if ((*eof)[0].error >= 0)
            at.eofReached = (*eof)[0].value.toBool();
    }
    at.timePos = at.seconds(unit);
    at.held = HeldFrame{unit, toEnd};
}

int MpvBackend::position()
{
    return d->entryId < 0 ? 0 : d->position.unit();
}

bool MpvBackend::atEnd()
{
    return d->entryId >= 0 && d->position.atEnd();
}

EngineActivity MpvBackend::activity(QDeadlineTimer deadline)
{
    EngineActivity activity;
    if (d->entryId < 0)
        return activity;
    // An engine too busy to answer in a second shows no sign of playing on.
    const QDeadlineTimer answerTime(std::min<qint64>(deadline.remainingTime(), 1000));
    const auto now = d->client->await({d->client->get("audio-pts"), d->client->get("demuxer-cache-state"), d->client->get("time-pos")}, answerTime);
    if (!now) {
        qCWarning(lcMedia, "%s: no answer to activity in time", d->path.constData());
        return activity;
    }
    const MpvClient::Reply& sound = (*now)[0];
    if (sound.error >= 0 && sound.value.isValid())
        activity.soundAt = sound.value.toDouble();
    const QVariantMap cache = (*now)[1].value.toMap();
    activity.reading = cache.value(QStringLiteral("raw-input-rate")).toLongLong() > 0;
    // The demuxer has handed the decoder packets up to here: the next frame's time, where the picture waits for it.
    const QVariant reader = cache.value(QStringLiteral("reader-pts"));
    if (reader.isValid() && (*now)[2].error >= 0) {
        const double due = reader.toDouble() - (*now)[2].value.toDouble();
        if (due > 0)
            activity.nextFrameDue = due;
    }
    return activity;
}

MpvBackend::FrameCounts MpvBackend::frameCounts()
{
    FrameCounts counts;
    if (!d->client)
        return counts;
    if (d->surface)
        counts.drawn = d->surface->framesDrawn();
    const auto dropped = d->client->await({d->client->get("frame-drop-count")}, QDeadlineTimer(std::chrono::seconds(5)));
    if (!dropped)
        timedOut(d->path, "frame-drop-count");
    counts.dropped = static_cast<int>((*dropped)[0].value.toLongLong());
    return counts;
}

} // namespace kavelo
