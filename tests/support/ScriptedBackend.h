// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaBackend.h"
#include "media/MediaPlayer.h"
#include "system/Errors.h"

#include <QHash>
#include <QStringList>
#include <chrono>
#include <thread>

namespace kavelo {

// A media engine whose files, clock and speed the test decides: advance()
// moves a playing file on by so many units.
class ScriptedBackend : public MediaBackend {
public:
    // Files that load, by path; any other path fails with failureText.
    QHash<QByteArray, MediaInfo> files;
    QString failureText = QStringLiteral("file not found");
    // Where files whose length is unknownLength really end, by path.
    QHash<QByteArray, int> ends;
    // What activity() answers.
    EngineActivity engineActivity;

    QByteArrayList loads; // every path load() was asked for
    QByteArray loaded;
    bool paused = true;
    int pos = 0;
    int length = 0;
    double volume = 1;

    // How long the engine takes to answer a call that waits, by name: "load",
    // "unload", "pause", "run", "seek". A call whose deadline comes first
    // waits until then and fails, changing nothing.
    QHash<QByteArray, std::chrono::milliseconds> takes;
    QString timeoutText = QStringLiteral("no answer in time");
    // Every call that waits, with its deadline.
    struct Call {
        QByteArray name;
        QDeadlineTimer deadline;
    };
    QList<Call> calls;

    void setDisplay(VideoDisplay) override {}

    MediaInfo load(const QByteArray& path, QDeadlineTimer deadline) override
    {
        loads << path;
        clear();
        answer("load", deadline);
        const auto file = files.constFind(path);
        if (file == files.constEnd())
            throw EMCIDeviceError(failureText);
        loaded = path;
        length = file->length == unknownLength ? ends.value(path) : file->length;
        pos = 0;
        paused = true;
        return *file;
    }
    void unload(QDeadlineTimer deadline) override
    {
        clear();
        answer("unload", deadline);
    }
    void setPaused(bool p, QDeadlineTimer deadline) override
    {
        answer(p ? "pause" : "run", deadline);
        paused = p;
    }
    void seek(int position, QDeadlineTimer deadline) override
    {
        answer("seek", deadline);
        pos = position;
    }
    void setVolume(double v) override { volume = v; }
    int position() override { return pos; }
    bool atEnd() override { return !loaded.isEmpty() && pos >= length; }
    EngineActivity activity(QDeadlineTimer deadline) override
    {
        answer("activity", deadline);
        return engineActivity;
    }

    void advance(int units)
    {
        if (!paused && !loaded.isEmpty())
            pos = std::min(pos + units, length);
    }

private:
    void clear()
    {
        loaded.clear();
        pos = length = 0;
        paused = true;
    }
    void answer(const QByteArray& call, QDeadlineTimer deadline)
    {
        calls.append({call, deadline});
        const std::chrono::nanoseconds time = takes.value(call, {});
        if (time > deadline.remainingTimeAsDuration()) {
            std::this_thread::sleep_for(deadline.remainingTimeAsDuration());
            throw EMCIDeviceError(timeoutText);
        }
        std::this_thread::sleep_for(time);
    }
};

} // namespace kavelo
