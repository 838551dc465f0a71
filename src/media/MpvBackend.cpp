// SPDX-License-Identifier: GPL-3.0-or-later
#include "MpvBackend.h"

#include "Errors.h"
#include "FileSystem.h"
#include "MediaLog.h"
#include "MpvLibrary.h"
#include "VideoSurface.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace kavelo {

namespace {
const QString unknownError = QStringLiteral("原因不明のｴﾗｰ");
const QString unrecognisedFormat = QStringLiteral("ﾌｧｲﾙの形式を認識できません");
const QString unreadable = QStringLiteral("ﾌｧｲﾙを読み込めません");
const QString nothingPlayable = QStringLiteral("再生できる映像も音声もありません");
const QString tooSlow = QStringLiteral("時間内に開けませんでした");
const QString noAnswer = QStringLiteral("再生ｴﾝｼﾞﾝが時間内に応答しませんでした");
// How long one look for the engine's events may block: between two looks the
// surface takes a frame and the deadline is checked.
constexpr double pollSeconds = 0.002;

const char* const options[][2] = {
    // Nothing of mpv's own: no config files, scripts, key and mouse bindings,
    // on-screen display or controller; the windows handle all input.
    {"config", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"osc", "no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"input-default-bindings", "no"},
    {"input-builtin-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"input-cursor", "no"},
    {"input-media-keys", "no"},
    {"input-terminal", "no"},
    {"terminal", "no"},
    {"osd-level", "0"},
    {"resume-playback", "no"},
    // The device: stays alive with nothing loaded, holds the last frame at the
    // end, opens paused, and plays silently when there is no sound device.
    {"idle", "yes"},
    {"keep-open", "yes"},
    {"pause", "yes"},
    {"audio-fallback-to-null", "yes"},
    // Exact seeks hit every frame of MPEG program streams only with the cache
    // on, and the B-frames before an open GOP's I-frame only when the demuxer
    // starts from the GOP before.
    {"cache", "yes"},
    {"hr-seek-demuxer-offset", "0.5"},
    {"vo", "libmpv"},
    {"hwdec", "no"},
    // Each frame comes to the surface at its time, not ahead of it: the
    // surface draws it at once and never waits.
    {"video-timing-offset", "0"},
    // The software renderer's zimg path gets the colours of untagged SD
    // video wrong; libswscale gets them right, as the OpenGL renderer does.
    {"sws-allow-zimg", "no"},
    // Its fast path converts colours only, with no scaling at the natural
    // size: about a fifth of the CPU time of the accurate one.
    {"sws-fast", "yes"},
    // A volume mixer shows the program, not the engine.
    {"audio-client-name", "Kavelo"},
    // The picture at its natural size in the panel's top-left corner,
    // whatever the panel's size.
    {"video-unscaled", "yes"},
    {"video-align-x", "-1"},
    {"video-align-y", "-1"},
};

// A path is one local file: no companion files, no references to other files
// or URLs, no playlists, EDL, cue sheets or ordered chapters, and libavformat
// may open nothing but files. Without any one of these nothing is opened.
const char* const localFileOptions[][2] = {
    {"autoload-files", "no"},
    {"sub-auto", "no"},
    {"audio-file-auto", "no"},
    {"cover-art-auto", "no"},
    {"access-references", "no"},
    {"load-unsafe-playlists", "no"},
    {"ordered-chapters", "no"},
    {"demuxer", "lavf"},
    {"demuxer-lavf-o", "protocol_whitelist=file"},
};

bool setOption(mpv_handle* mpv, const char* name, const char* value)
{
    const int error = libmpv().set_option_string(mpv, name, value);
    if (error < 0)
        qCWarning(lcMedia, "option %s=%s refused: %s", name, value, libmpv().error_string(error));
    return error >= 0;
}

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

enum Observed : uint64_t { TimePos = 1, EofReached, Pause, DWidth, DHeight, FirstRequest };

QVariant nodeValue(const mpv_node& node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QByteArray(node.u.string);
    case MPV_FORMAT_FLAG:
        return node.u.flag != 0;
    case MPV_FORMAT_INT64:
        return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), nodeValue(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

struct Reply {
    bool done = false;
    int error = 0;
    QVariant value;
};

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

[[noreturn]] void timedOut(const QByteArray& path, const char* request)
{
    qCWarning(lcMedia, "%s: no answer to %s in time", path.constData(), request);
    throw EMCIDeviceError(noAnswer);
}
}

struct MpvBackend::Private {
    mpv_handle* mpv = nullptr;
    std::optional<VideoOutput> output;
    QObject receiver; // queued wakeups land here and die with it
    std::atomic<bool> wakeupPosted = false;
    QPointer<QWidget> panel;
    QPointer<VideoSurface> surface;
    // A local-file option the engine refused: then nothing may be opened.
    QByteArray refusedOption;

    // What the observed properties said last.
    double timePos = 0;
    bool eofReached = false;
    // Played on by our request, seen playing, and since paused by the engine
    // itself: it does that only on reaching the end, also where a damaged
    // file keeps eof-reached from turning true. A pause reported before the
    // engine was seen playing is one from before our request.
    bool playing = false;
    bool seenPlaying = false;
    bool pausedAtEnd = false;
    qint64 dwidth = 0;
    qint64 dheight = 0;

    // The file being loaded or loaded; entryId -1 when none.
    QByteArray path;
    qint64 entryId = -1;
    // The file the engine started last: events of a file given up on are not this one's.
    qint64 startedEntry = -1;
    bool fileLoaded = false;
    bool ended = false;
    int endError = 0;
    int restarts = 0;
    double origin = 0; // time of the first frame
    double unitsPerSecond = 1000;
    int length = 0;
    std::optional<HeldFrame> held;

    uint64_t nextRequest = FirstRequest;
    std::map<uint64_t, Reply> replies;

    void resetFile()
    {
        timePos = 0;
        eofReached = false;
        playing = seenPlaying = pausedAtEnd = false;
        dwidth = dheight = 0;
        path.clear();
        entryId = -1;
        fileLoaded = ended = false;
        held.reset();
        endError = 0;
        restarts = 0;
        origin = 0;
        unitsPerSecond = 1000;
        length = 0;
    }

    static void onWakeup(void* data)
    {
        auto* self = static_cast<Private*>(data);
        if (!self->wakeupPosted.exchange(true))
            QMetaObject::invokeMethod(&self->receiver, [self] { self->handleEvents(); }, Qt::QueuedConnection);
    }

    void handleEvents()
    {
        wakeupPosted = false;
        for (;;) {
            const mpv_event* event = libmpv().wait_event(mpv, 0);
            if (event->event_id == MPV_EVENT_NONE)
                break;
            handle(*event);
        }
    }

    void handle(const mpv_event& event)
    {
        switch (event.event_id) {
        case MPV_EVENT_PROPERTY_CHANGE:
            observed(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
            break;
        case MPV_EVENT_COMMAND_REPLY:
            answered(event, nodeValue(static_cast<const mpv_event_command*>(event.data)->result));
            break;
        case MPV_EVENT_GET_PROPERTY_REPLY: {
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            answered(event, property->format == MPV_FORMAT_NODE ? nodeValue(*static_cast<mpv_node*>(property->data))
                                                                 : QVariant());
            break;
        }
        case MPV_EVENT_SET_PROPERTY_REPLY:
            answered(event, {});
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
            timePos = known ? *static_cast<double*>(property.data) : 0;
            break;
        case EofReached:
            eofReached = known && *static_cast<int*>(property.data);
            break;
        case Pause:
            if (known && playing && entryId >= 0) {
                const bool paused = *static_cast<int*>(property.data);
                pausedAtEnd = paused && seenPlaying;
                seenPlaying = !paused;
            }
            break;
        case DWidth:
            dwidth = known ? *static_cast<int64_t*>(property.data) : 0;
            break;
        case DHeight:
            dheight = known ? *static_cast<int64_t*>(property.data) : 0;
            break;
        default:
            break;
        }
    }

    void answered(const mpv_event& event, QVariant value)
    {
        const auto reply = replies.find(event.reply_userdata);
        if (reply == replies.end())
            return;
        reply->second = Reply{true, event.error, std::move(value)};
    }

    // Waits on mpv directly, not in a nested Qt event loop, so no timer or
    // other handler of ours runs in between; frames are taken meanwhile, as
    // mpv waits for each one it hands over.
    bool waitUntil(const std::function<bool()>& done, QDeadlineTimer deadline)
    {
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            if (surface)
                surface->takeFrame();
            const mpv_event* event = libmpv().wait_event(mpv, pollSeconds);
            if (event->event_id != MPV_EVENT_NONE)
                handle(*event);
        }
        return true;
    }

    // A request under a new id, whose reply await() collects; send makes it
    // with that id and returns mpv's error code.
    uint64_t request(const std::function<int(uint64_t)>& send)
    {
        const uint64_t id = nextRequest++;
        const int error = send(id);
        replies[id] = error < 0 ? Reply{true, error, {}} : Reply{};
        return id;
    }

    uint64_t command(std::initializer_list<const char*> words)
    {
        std::vector<const char*> args(words);
        args.push_back(nullptr);
        return request([&](uint64_t id) { return libmpv().command_async(mpv, id, args.data()); });
    }

    uint64_t get(const char* name)
    {
        return request([&](uint64_t id) { return libmpv().get_property_async(mpv, id, name, MPV_FORMAT_NODE); });
    }

    uint64_t setFlag(const char* name, bool value)
    {
        int flag = value;
        return request([&](uint64_t id) { return libmpv().set_property_async(mpv, id, name, MPV_FORMAT_FLAG, &flag); });
    }

    // The answers to requests, in their order; none unless all came by the deadline.
    std::optional<std::vector<Reply>> await(const std::vector<uint64_t>& ids, QDeadlineTimer deadline)
    {
        const bool answered = waitUntil(
            [&] { return std::all_of(ids.begin(), ids.end(), [&](uint64_t id) { return replies[id].done; }); },
            deadline);
        std::vector<Reply> answers;
        for (const uint64_t id : ids)
            answers.push_back(replies.extract(id).mapped());
        if (!answered)
            return std::nullopt;
        return answers;
    }

    // Whether the engine let go of the file by the deadline. It is forgotten
    // either way: what is still under way then finishes on its own.
    bool stop(QDeadlineTimer deadline)
    {
        const bool stopped =
            await({command({"stop"})}, deadline) && (entryId < 0 || waitUntil([this] { return ended; }, deadline));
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

    // The file asked for, opening paused: requests run in order.
    void startLoading(QDeadlineTimer deadline)
    {
        // "./" keeps a relative path from being read as a protocol or URL.
        const QByteArray local = path.startsWith('/') ? path : "./" + path;
        const auto replies = await({setFlag("pause", true), command({"loadfile", local.constData()})}, deadline);
        if (!replies)
            failLoad(tooSlow, deadline);
        const Reply& loaded = (*replies)[1];
        if (loaded.error < 0)
            failLoad(loaded.error, deadline);
        entryId = loaded.value.toMap().value(QStringLiteral("playlist_entry_id"), -1).toLongLong();
    }

    // Paused at the start with the first frame decoded.
    void awaitFirstFrame(QDeadlineTimer deadline)
    {
        if (!waitUntil([this] { return ended || (fileLoaded && restarts > 0); }, deadline))
            failLoad(tooSlow, deadline);
        if (ended)
            failLoad(endError, deadline);
    }

    // Whether the file shows a picture; if so, its display size is known after.
    bool awaitOutputs(QDeadlineTimer deadline)
    {
        const auto outputs = await({get("vo-configured"), get("audio-params")}, deadline);
        if (!outputs)
            failLoad(tooSlow, deadline);
        const bool video = (*outputs)[0].value.toBool();
        if (!video && (*outputs)[1].error < 0)
            failLoad(MPV_ERROR_NOTHING_TO_PLAY, deadline);
        if (video && !waitUntil([this] { return ended || (dwidth > 0 && dheight > 0); }, deadline))
            failLoad(tooSlow, deadline);
        if (ended)
            failLoad(endError, deadline);
        return video;
    }

    // Where the file starts, its unit and its length in units.
    void readTiming(bool video, QDeadlineTimer deadline)
    {
        const auto timing = await({get("time-pos"), get("duration"), get("container-fps")}, deadline);
        if (!timing)
            failLoad(tooSlow, deadline);
        const Reply& duration = (*timing)[1];
        origin = (*timing)[0].value.toDouble();
        // Streams that name no rate get mpv's own default.
        const double rate = (*timing)[2].value.toDouble();
        unitsPerSecond = video ? (rate > 0 ? rate : 25.0) : 1000.0;
        const double units = (duration.value.toDouble() - origin) * unitsPerSecond;
        // Without a length of its own a file plays until its end tells it.
        length = duration.error >= 0 && units > 0 ? saturatedUnits(units) : unknownLength;
    }
};

MpvBackend::MpvBackend(std::optional<VideoOutput> output) : d(std::make_unique<Private>())
{
    d->output = output;
}

MpvBackend::~MpvBackend()
{
    if (!d->mpv)
        return;
    libmpv().set_wakeup_callback(d->mpv, nullptr, nullptr);
    // The render context goes before the core it belongs to.
    if (d->surface)
        d->surface->release();
    libmpv().terminate_destroy(d->mpv);
}

void MpvBackend::setDisplay(QWidget* panel)
{
    d->panel = panel;
}

void MpvBackend::loadEngineOnceShown(QWidget& window)
{
    loadLibmpvOnceShown(window);
}

mpv_handle* MpvBackend::newCore(QByteArray& refusedOption)
{
    // libmpv refuses to start with any other numeric locale; Qt sets the user's.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* mpv = libmpv().create();
    if (!mpv)
        return nullptr;
    for (const auto& option : options)
        setOption(mpv, option[0], option[1]);
    for (const auto& option : localFileOptions)
        if (!setOption(mpv, option[0], option[1]) && refusedOption.isEmpty())
            refusedOption = option[0];
    if (libmpv().initialize(mpv) < 0) {
        libmpv().terminate_destroy(mpv);
        return nullptr;
    }
    return mpv;
}

// The engine and its picture are made for the first movie opened: a
// program that only shows its list carries neither.
void MpvBackend::start()
{
    mpv_handle* mpv = newCore(d->refusedOption);
    if (!mpv)
        throw EMCIDeviceError(unknownError);
    d->mpv = mpv;
    libmpv().observe_property(mpv, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    libmpv().observe_property(mpv, EofReached, "eof-reached", MPV_FORMAT_FLAG);
    libmpv().observe_property(mpv, Pause, "pause", MPV_FORMAT_FLAG);
    libmpv().observe_property(mpv, DWidth, "dwidth", MPV_FORMAT_INT64);
    libmpv().observe_property(mpv, DHeight, "dheight", MPV_FORMAT_INT64);
    libmpv().set_wakeup_callback(mpv, Private::onWakeup, d.get());
    if (!d->panel)
        return;
    d->surface = new VideoSurface(mpv, d->output ? *d->output : suitedVideoOutput(), d->panel);
    QWidget* container = QWidget::createWindowContainer(d->surface, d->panel);
    auto* layout = new QVBoxLayout(d->panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container);
}

MediaInfo MpvBackend::load(const QByteArray& path, QDeadlineTimer deadline)
{
    // The whole open keeps to the deadline: unloading what was loaded,
    // loading, and cleaning up after a failure.
    if (!d->mpv)
        start();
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

    MediaInfo info;
    info.length = d->length;
    info.unitsPerSecond = d->unitsPerSecond;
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
    if (!d->mpv)
        return;
    if (!paused) {
        // Resumed on its last unit, a file may never report its end: the
        // engine can be left with nothing to play. It is at its end at once.
        if (d->entryId >= 0 && d->length != unknownLength && position() >= d->length - 1) {
            d->held = HeldFrame{position(), true};
            return;
        }
        d->held.reset();
        d->playing = true;
        d->seenPlaying = d->pausedAtEnd = false;
        int flag = 0;
        libmpv().set_property_async(d->mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
        return;
    }
    d->playing = false;
    // Requests run in order: read after the pause has taken, the position is
    // the frame playback halted on, not a report still on its way.
    const auto halted = d->await({d->setFlag("pause", true), d->get("time-pos")}, deadline);
    if (!halted)
        timedOut(d->path, "pause");
    const Reply& timePos = (*halted)[1];
    if (d->entryId >= 0 && timePos.error >= 0)
        d->timePos = timePos.value.toDouble();
}

void MpvBackend::seek(int position, QDeadlineTimer deadline)
{
    if (d->entryId < 0)
        return;
    // The end itself is held on the last frame.
    const bool toEnd = position >= d->length;
    const int unit = std::clamp(position, 0, std::max(d->length - 1, 0));
    const QByteArray seconds = QByteArray::number(d->origin + unit / d->unitsPerSecond, 'f', 6);
    const int restarts = d->restarts;
    const auto sought = d->await({d->command({"seek", seconds.constData(), "absolute+exact"})}, deadline);
    if (!sought)
        timedOut(d->path, "seek");
    const bool arrived = (*sought)[0].error >= 0;
    if (arrived && !d->waitUntil([&] { return d->restarts > restarts || d->ended; }, deadline))
        timedOut(d->path, "seek");
    // Sound is sought only roughly near its end; the end is held all the same.
    if (!arrived && !toEnd)
        return;
    if (arrived) {
        const auto eof = d->await({d->get("eof-reached")}, deadline);
        if (!eof)
            timedOut(d->path, "seek");
        if ((*eof)[0].error >= 0)
            d->eofReached = (*eof)[0].value.toBool();
    }
    d->timePos = d->origin + unit / d->unitsPerSecond;
    d->held = HeldFrame{unit, toEnd};
}

int MpvBackend::position()
{
    if (d->entryId < 0)
        return 0;
    if (d->held)
        return d->held->unit;
    return saturatedUnits((d->timePos - d->origin) * d->unitsPerSecond);
}

bool MpvBackend::atEnd()
{
    return d->entryId >= 0 && (d->held ? d->held->isEnd : d->eofReached || d->pausedAtEnd);
}

MpvBackend::FrameCounts MpvBackend::frameCounts()
{
    FrameCounts counts;
    if (!d->mpv)
        return counts;
    if (d->surface)
        counts.drawn = d->surface->framesDrawn();
    const auto dropped = d->await({d->get("frame-drop-count")}, QDeadlineTimer(std::chrono::seconds(5)));
    if (!dropped)
        timedOut(d->path, "frame-drop-count");
    counts.dropped = static_cast<int>((*dropped)[0].value.toLongLong());
    return counts;
}

} // namespace kavelo
