#pragma once

#include "Errors.h"
#include "MediaBackend.h"

#include <QHash>
#include <QStringList>

// A media engine whose files and clock the test decides: advance() moves a
// playing file on by so many units.
class ScriptedBackend : public MediaBackend {
public:
    // Files that load, by path; any other path fails with failureText.
    QHash<QByteArray, MediaInfo> files;
    QString failureText = QStringLiteral("file not found");
    // Where files whose length is unknownLength really end, by path.
    QHash<QByteArray, int> ends;

    QByteArrayList loads; // every path load() was asked for
    QByteArray loaded;
    bool paused = true;
    int pos = 0;
    int length = 0;

    void setDisplay(QWidget*) override {}

    MediaInfo load(const QByteArray& path) override
    {
        loads << path;
        unload();
        const auto file = files.constFind(path);
        if (file == files.constEnd())
            throw EMCIDeviceError(failureText);
        loaded = path;
        length = file->length == unknownLength ? ends.value(path) : file->length;
        pos = 0;
        paused = true;
        return *file;
    }
    void unload() override
    {
        loaded.clear();
        pos = length = 0;
        paused = true;
    }
    void setPaused(bool p) override { paused = p; }
    void seek(int position) override { pos = position; }
    int position() override { return pos; }
    bool atEnd() override { return !loaded.isEmpty() && pos >= length; }

    void advance(int units)
    {
        if (!paused && !loaded.isEmpty())
            pos = std::min(pos + units, length);
    }
};
