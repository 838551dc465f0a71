// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <functional>
#include <optional>
#include <thread>

namespace kavelo {

// The subtitle file shown with a movie, of names, the files of the movie's
// own folder: named as the movie without its extension, then perhaps a
// language, then ".ass", ".ssa", ".srt", or ".idx" where the same name with
// ".sub" is there too (VobSub). Names compare byte for byte, extensions in
// either case. A Japanese one comes before an untagged one, and that before
// any other language; within each, ASS and SSA before SRT before VobSub.
std::optional<QByteArray> chooseSubtitle(const QByteArray& movieName, const QByteArrayList& names);

// The same beside the movie at moviePath, on the disk: only a regular file is
// taken, since a pipe or device would keep the engine waiting.
std::optional<QByteArray> subtitleBeside(const QByteArray& moviePath);

// The encoding of a subtitle text that begins with head, as iconv names it:
// the one its byte-order mark says, else ISO-2022-JP where its escapes show,
// else UTF-8 where it is valid, else the Japanese reading that decodes it
// best (CP932, the Shift_JIS of Windows, or EUC-JP).
QByteArray subtitleEncoding(const QByteArray& head);

// Subtitles larger than this are left out: the engine reads a file whole
// before it answers anything else, and real ones are well under a megabyte.
constexpr qint64 largestSubtitle = 16 * 1024 * 1024;

// Looks for a movie's subtitle off the GUI thread, so a slow disk never holds
// the windows up, and hands what it found to found on the GUI thread, with
// the token it was started with. One search at a time: a new one waits for
// the one before, and the end for the last.
class SubtitleSearch {
public:
    struct Found {
        QByteArray path;
        QByteArray encoding;
    };

    explicit SubtitleSearch(std::function<void(qint64 token, const Found& found)> found);
    ~SubtitleSearch();
    SubtitleSearch(const SubtitleSearch&) = delete;
    SubtitleSearch& operator=(const SubtitleSearch&) = delete;

    void start(qint64 token, const QByteArray& moviePath);

private:
    std::function<void(qint64, const Found&)> m_found;
    QObject m_receiver; // found is called here, and no more once it is gone
    std::thread m_thread;
};

} // namespace kavelo
