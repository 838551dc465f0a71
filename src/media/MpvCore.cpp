// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvCore.h"

#include "media/MediaLog.h"
#include "media/MpvLibrary.h"

#include <QByteArray>
#include <clocale>
#include <malloc.h>
#include <mutex>

namespace kavelo {

namespace {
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
    // mpv's own outputs, in its order, without SDL's: on Linux it reaches
    // nothing they do not, and where none answers its failed open waited up
    // to 100 ms for its ALSA device watcher's sleep to end, at every open.
    {"ao", "pipewire,pulse,alsa,jack"},
    // Exact seeks hit every frame of MPEG program streams only with the cache
    // on, and the B-frames before an open GOP's I-frame only when the demuxer
    // starts from the GOP before.
    {"cache", "yes"},
    {"hr-seek-demuxer-offset", "0.5"},
    {"vo", "libmpv"},
    {"hwdec", "no"},
    // Four decoding threads, not one per core: every open made sixteen, and a
    // decoder of frames in threads hands over its first frame only once each
    // thread has one. Four keep up with 1080p H.264 at 60 frames a second.
    {"vd-lavc-threads", "4"},
    // The first frame shows without waiting for the second to be decoded.
    // Frames are dropped by the container's rate, which the filters keep:
    // the deinterlacer gives a frame per frame.
    {"video-latency-hacks", "yes"},
    // Each frame comes to the surface at its time, not ahead of it: the
    // surface draws it at once and never waits.
    {"video-timing-offset", "0"},
    // The software renderer's zimg path gets the colours of untagged SD
    // video wrong; libswscale gets them right, as the OpenGL renderer does.
    {"sws-allow-zimg", "no"},
    // Its fast path converts colours only, with no scaling at the natural
    // size: about a fifth of the CPU time of the accurate one.
    {"sws-fast", "yes"},
    // Scaled to the window, bilinear costs two thirds of the bicubic default
    // (1080p into 1280x720), and widens its filter when it shrinks a picture.
    {"sws-scaler", "bilinear"},
    {"vf", deinterlacing},
    // A subtitle keeps its size against the picture: against the window, a
    // window taller than the picture made it run off its sides.
    {"sub-scale-with-window", "no"},
    // A volume mixer shows the program, not the engine.
    {"audio-client-name", "Kavelo"},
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
}

void prepareProcessForEngine()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        // glibc raises the size from which a block gets a mapping of its own to
        // that of each large block freed, so the decoders' frames came to live in
        // their threads' heaps, which keep what is freed: a long list held a third
        // more than mpv. Held at glibc's starting value, frames get mappings that
        // go back when freed.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        // libmpv refuses to start with any other numeric locale; Qt sets the user's.
        std::setlocale(LC_NUMERIC, "C");
    });
}

mpv_handle* newCore(QByteArray& refusedOption)
{
    prepareProcessForEngine();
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

} // namespace kavelo
