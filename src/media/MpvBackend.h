// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaBackend.h"
#include "media/VideoOutput.h"

#include <memory>
#include <optional>

class QByteArray;

namespace kavelo {

// Plays through libmpv and draws with its render API into the panel, by
// software or OpenGL, whichever suits the machine unless told.
// Only local files are opened, and nothing of mpv's own (config files,
// scripts, key bindings, on-screen controls) is active.
// The engine starts with the first load. libmpv needs the numeric locale
// "C": it is set for the whole process then.
class MpvBackend final : public MediaBackend {
public:
    explicit MpvBackend(std::optional<VideoOutput> output = {});
    ~MpvBackend() override;

    void setDisplay(VideoDisplay display) override;
    MediaInfo load(const QByteArray& path, QDeadlineTimer deadline) override;
    void unload(QDeadlineTimer deadline) override;
    void setPaused(bool paused, QDeadlineTimer deadline) override;
    void seek(int position, QDeadlineTimer deadline) override;
    void setVolume(double volume) override;
    int position() override;
    bool atEnd() override;
    EngineActivity activity(QDeadlineTimer deadline) override;

    // For measuring: frames drawn on screen so far, and frames mpv dropped of the open file.
    struct FrameCounts {
        int drawn = 0;
        int dropped = 0;
    };
    FrameCounts frameCounts();

    // The program is not linked with libmpv: it is loaded once window has
    // been painted, so that neither the start nor the first open waits for it.
    // The window's end waits for a load under way.
    static void loadEngineOnceShown(QObject& window);

private:
    void start();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kavelo
