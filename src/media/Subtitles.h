// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <atomic>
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

// The encoding of a subtitle text, as iconv names it: the one its
// byte-order mark says, else ISO-2022-JP where its escapes show, else UTF-8
// where it is valid, else the Japanese reading that decodes it best (CP932,
// the Shift_JIS of Windows, or EUC-JP).
QByteArray subtitleEncoding(const QByteArray& text);

enum class SubtitleFormat { Srt, Ass, VobSubIndex };

// Whether the engine shows a subtitle text in encoding in good time: it
// decodes, no cue (a block of SRT lines; a line of ASS) is longer than
// longestCue characters, no more than mostCuesAtOnce show at once, and
// hardly any character is one no installed font draws. The engine draws on
// the windows' thread, and any of these took it seconds a frame.
bool showsInGoodTime(const QByteArray& text, const QByteArray& encoding, SubtitleFormat format);
constexpr qsizetype longestCue = 32 * 1024;
constexpr int mostCuesAtOnce = 500;
constexpr int mostUndrawable = 64;

// Subtitles larger than this are left out: the engine reads one whole as it
// opens the movie (15 MiB took 0.8 s), and real ones are well under a megabyte.
// The search reads one whole too, to judge it.
constexpr qint64 largestSubtitle = 4 * 1024 * 1024;

// Looks for a movie's subtitle off the GUI thread, so a slow disk never holds
// the windows up for long: what it found is taken once it is done. One
// search at a time: a new one waits for the one before, and the end for the last.
class SubtitleSearch {
public:
    struct Found {
        QByteArray path;
        QByteArray encoding;
    };

    SubtitleSearch() = default;
    ~SubtitleSearch();
    SubtitleSearch(const SubtitleSearch&) = delete;
    SubtitleSearch& operator=(const SubtitleSearch&) = delete;

    void start(const QByteArray& moviePath);
    bool done() const { return m_done; }
    // What the search found, once done; nothing before.
    std::optional<Found> found() const;

private:
    std::thread m_thread;
    std::atomic<bool> m_done = false;
    std::optional<Found> m_found; // written before m_done turns true
};

} // namespace kavelo
