#pragma once

#include "MediaBackend.h"

#include <memory>

// Plays through libmpv and draws with its OpenGL render API into the panel.
// Only local files are opened, and nothing of mpv's own (config files,
// scripts, key bindings, on-screen controls) is active.
// libmpv needs the numeric locale "C": making one sets it for the whole
// process, so make it after the QApplication, which sets the user's.
class MpvBackend final : public MediaBackend {
public:
    MpvBackend();
    ~MpvBackend() override;

    void setDisplay(QWidget* panel) override;
    MediaInfo load(const QByteArray& path) override;
    void unload() override;
    void setPaused(bool paused) override;
    void seek(int position) override;
    int position() override;
    bool atEnd() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
