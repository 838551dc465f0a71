// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteFiles.h"
#include "Encodings.h"
#include "media/Subtitles.h"

#include <QtTest>
#include <sys/stat.h>

using namespace kavelo;

namespace {

// bytes read back in encoding; a mark of what went wrong where they cannot be.
QString decodedWith(const QByteArray& bytes, const QByteArray& encoding)
{
    // An empty result stands for a failed conversion, so empty input gives the mark too. The mark
    // matches no expected text and carries the encoding's name into the failed comparison's
    // message.
    const QByteArray utf8 = converted(bytes, encoding.constData(), "UTF-8");
    return utf8.isEmpty() ? QStringLiteral("<not decodable as %1>").arg(QString::fromLatin1(encoding)) : QString::fromUtf8(utf8);
}

// A cue's number and timing only: the caller adds the text and any blank line after it. Being
// plain ASCII, it passes through fromLatin1 unchanged and can be put into each encoding tried
// here.
const QByteArray cue = "1\r\n00:00:01,000 --> 00:00:04,000\r\n";

} // namespace

// Subtitles as pure functions on names and bytes, and once on a real folder. Qt Test runs each
// _data slot first, then the slot of the same name once per row; QFETCH finds a value by its
// column's name, so the two must agree in name and type.
class TestSubtitles : public QObject {
    Q_OBJECT

private slots:
    // The rows set out a ranking with language above format: Japanese, then untagged, then another
    // language; within one language ASS or SSA, then SRT, then VobSub. Several rows list the loser
    // first, so the order of the folder cannot decide.
    void choice_data()
    {
        QTest::addColumn<QByteArray>("movie");
        QTest::addColumn<QByteArrayList>("folder");
        QTest::addColumn<QByteArray>("chosen"); // empty: none
        QTest::newRow("srt") << QByteArray("movie.mpg") << QByteArrayList{"movie.mpg", "movie.srt"} << QByteArray("movie.srt");
        QTest::newRow("extension in capitals") << QByteArray("MOVIE.MPG") << QByteArrayList{"MOVIE.MPG", "MOVIE.SRT"} << QByteArray("MOVIE.SRT");
        QTest::newRow("ass before srt") << QByteArray("m.avi") << QByteArrayList{"m.srt", "m.ass"} << QByteArray("m.ass");
        QTest::newRow("ssa before srt") << QByteArray("m.avi") << QByteArrayList{"m.srt", "m.SSA"} << QByteArray("m.SSA");
        QTest::newRow("srt before VobSub") << QByteArray("m.avi") << QByteArrayList{"m.idx", "m.sub", "m.srt"} << QByteArray("m.srt");
        // The index is the name returned, though the pictures must be there too. Their extension
        // may differ in case from the index's.
        QTest::newRow("VobSub pair") << QByteArray("m.avi") << QByteArrayList{"m.idx", "m.SUB"} << QByteArray("m.idx");
        QTest::newRow("index without pictures") << QByteArray("m.avi") << QByteArrayList{"m.idx"} << QByteArray();
        // Both halves of a pair must carry the same language tag: m.ja.idx needs m.ja.sub, not
        // m.en.sub.
        QTest::newRow("pictures of another language") << QByteArray("m.avi") << QByteArrayList{"m.ja.idx", "m.en.sub"} << QByteArray();
        QTest::newRow("MicroDVD text alone") << QByteArray("m.avi") << QByteArrayList{"m.sub"} << QByteArray();
        QTest::newRow("Japanese before untagged") << QByteArray("m.mpg") << QByteArrayList{"m.ass", "m.ja.srt"} << QByteArray("m.ja.srt");
        QTest::newRow("jpn") << QByteArray("m.mpg") << QByteArrayList{"m.srt", "m.jpn.ass"} << QByteArray("m.jpn.ass");
        QTest::newRow("JP in capitals") << QByteArray("m.mpg") << QByteArrayList{"m.srt", "m.JP.srt"} << QByteArray("m.JP.srt");
        QTest::newRow("japanese") << QByteArray("m.mpg") << QByteArrayList{"m.srt", "m.japanese.srt"} << QByteArray("m.japanese.srt");
        QTest::newRow("untagged before English") << QByteArray("m.mpg") << QByteArrayList{"m.en.ass", "m.srt"} << QByteArray("m.srt");
        QTest::newRow("another language when alone") << QByteArray("m.mpg") << QByteArrayList{"m.en.srt"} << QByteArray("m.en.srt");
        // The last format in the ranking still beats the first one when its language is better.
        QTest::newRow("Japanese VobSub before untagged ASS") << QByteArray("m.mpg") << QByteArrayList{"m.ass", "m.ja.idx", "m.ja.sub"} << QByteArray("m.ja.idx");
        QTest::newRow("another movie's") << QByteArray("m.mpg") << QByteArrayList{"m2.srt", "other.srt", "mm.srt"} << QByteArray();
        // Only one non-empty tag may stand between the movie's name and the extension: "part2.x"
        // is two, and "m..srt" has an empty one.
        QTest::newRow("a longer name") << QByteArray("m.mpg") << QByteArrayList{"m.part2.x.srt", "m..srt"} << QByteArray();
        QTest::newRow("the movie's name with its extension") << QByteArray("m.mpg") << QByteArrayList{"m.mpg.srt"} << QByteArray("m.mpg.srt");
        // Case is ignored in extensions and language tags but counts in the movie's own name.
        QTest::newRow("name differs in case") << QByteArray("Movie.mpg") << QByteArrayList{"movie.srt"} << QByteArray();
        QTest::newRow("not a subtitle") << QByteArray("m.mpg") << QByteArrayList{"m.txt", "m.nfo", "m.ja.txt"} << QByteArray();
        // "動画" in Shift-JIS, not UTF-8: compared byte for byte.
        QTest::newRow("name that is not UTF-8") << QByteArray("\x93\xAE\x89\xE6.mpg")
                                                << QByteArrayList{"\x93\xAE\x89\xE7.srt", "\x93\xAE\x89\xE6.ja.srt"} << QByteArray("\x93\xAE\x89\xE6.ja.srt");
    }
    void choice()
    {
        QFETCH(QByteArray, movie);
        QFETCH(QByteArrayList, folder);
        QFETCH(QByteArray, chosen);
        // No choice becomes an empty name here, which is how the rows write "none".
        QCOMPARE(chooseSubtitle(movie, folder).value_or(QByteArray()), chosen);
    }

    // On the disk: only the movie's own folder, only regular files.
    void besideTheMovie()
    {
        // The steps build on one another in a single folder: first a subtitle only in a subfolder,
        // then a pipe, then a regular file beside that pipe.
        QTemporaryDir dir;
        // Paths are handled as the file system's own bytes. The slash is added here so that the
        // expected result is the full path, byte for byte.
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        QVERIFY(QDir().mkdir(dir.filePath("subs")));
        writeBytes(dir.filePath("subs/m.srt"), cue + "elsewhere\r\n");
        writeBytes(dir.filePath("m.mpg"), "");
        QCOMPARE(subtitleBeside(folder + "m.mpg"), std::nullopt);
        // A pipe of that name would keep a reader waiting: the next best is taken.
        QCOMPARE(::mkfifo((folder + "m.ass").constData(), 0600), 0);
        QCOMPARE(subtitleBeside(folder + "m.mpg"), std::nullopt);
        writeBytes(dir.filePath("m.srt"), cue + "here\r\n");
        // By format alone m.ass would win over m.srt, so this answer shows that the pipe was
        // passed over and the search went on.
        QCOMPARE(subtitleBeside(folder + "m.mpg"), std::optional<QByteArray>(folder + "m.srt"));
    }

    // Each encoding a Japanese subtitle comes in, with a text that tells it
    // from the others: it reads back as written.
    void encoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // These characters exist in plain Shift_JIS, EUC-JP and ISO-2022-JP alike, so one text
        // serves for all of them.
        const QString plain = QStringLiteral("これは字幕です。日本語の「テスト」");
        // ① (NEC) and 髙 (IBM) are CP932's own; ｶﾀｶﾅ is half-width.
        const QString windowsOnly = QStringLiteral("①番目の髙橋さん、ｶﾀｶﾅも");
        const auto srt = [](const QString& line) { return QString::fromLatin1(cue) + line + QStringLiteral("\r\n"); };
        QTest::newRow("CP932 with NEC and IBM characters") << encoded(srt(windowsOnly), "CP932") << srt(windowsOnly);
        QTest::newRow("plain Shift_JIS") << encoded(srt(plain), "SHIFT_JIS") << srt(plain);
        // The reverse of the hiragana row below: ｶﾀｶﾅ is B6 C0 B6 C5, which also pairs up as two
        // valid EUC-JP characters. Decoding without an error is therefore not enough to settle on
        // EUC-JP.
        QTest::newRow("Shift_JIS half-width katakana alone") << encoded(srt(QStringLiteral("ｶﾀｶﾅ")), "SHIFT_JIS") << srt(QStringLiteral("ｶﾀｶﾅ"));
        QTest::newRow("EUC-JP") << encoded(srt(plain), "EUC-JP") << srt(plain);
        // Every byte of EUC-JP's hiragana is also CP932's half-width katakana.
        QTest::newRow("EUC-JP that CP932 also decodes") << encoded(srt(QStringLiteral("あいうえお")), "EUC-JP") << srt(QStringLiteral("あいうえお"));
        QTest::newRow("ISO-2022-JP") << encoded(srt(plain), "ISO-2022-JP") << srt(plain);
        // The mark itself is no text.
        QTest::newRow("UTF-16LE with its mark") << encoded(srt(plain), "UTF-16") << srt(plain);
        // The mark is put in front by hand, as in the UTF-8 row below, and the expected text is
        // without it.
        QTest::newRow("UTF-16BE with its mark") << QByteArray("\xFE\xFF") + encoded(srt(plain), "UTF-16BE") << srt(plain);
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + srt(plain).toUtf8() << srt(plain);
        QTest::newRow("UTF-8") << srt(windowsOnly).toUtf8() << srt(windowsOnly);
        // Many encodings read ASCII alike, which is why the test compares the decoded text and not
        // the encoding's name.
        QTest::newRow("ASCII") << srt(QStringLiteral("Hello")).toUtf8() << srt(QStringLiteral("Hello"));
        // The whole file decides: its first cues may all be ASCII.
        const QString lateJapanese = srt(QStringLiteral("Opening")).repeated(3000) + srt(windowsOnly);
        // Each opening cue is 34 bytes of header and 9 of text, so 3000 of them put 129,000 bytes
        // of ASCII before the first Japanese character.
        QTest::newRow("CP932 after 100 KiB of ASCII") << encoded(lateJapanese, "CP932") << lateJapanese;
    }
    void encoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QVERIFY(!bytes.isEmpty());
        // Kept for the shortened copies below. With CP932 text ending in も, cutting 3 bytes takes
        // the line end and the second byte of も, leaving a lone lead byte that must not change the
        // answer.
        const QByteArray found = subtitleEncoding(bytes);
        QCOMPARE(decodedWith(bytes, found), text);
        // The same from a file cut short inside the last line, inside a character too.
        for (int cut = 1; cut <= 3; ++cut)
            QCOMPARE(subtitleEncoding(bytes.left(bytes.size() - cut)), found);
    }

    // Texts the engine would take seconds a frame to draw are told from
    // those it draws at once; an SRT cue ends at a blank line, an ASS one
    // at the end of its line.
    void drawnInGoodTime_data()
    {
        // The limits come from the constants longestCue, mostUndrawable and mostCuesAtOnce, so the
        // rows follow when those change. Where a row goes over one limit, a neighbour often holds
        // as much in a harmless arrangement.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<SubtitleFormat>("format");
        QTest::addColumn<bool>("inGoodTime");
        const QString line = QStringLiteral("①番目の髙橋さん、ｶﾀｶﾅも\r\n");
        // Unlike the helper in encoding_data, this one ends the cue with a blank line.
        const auto srt = [](const QString& text) { return QString::fromLatin1(cue) + text + QStringLiteral("\r\n\r\n"); };
        // count cues of text, one after another.
        const auto cues = [](const QString& text, int count) {
            // Cue i starts at second i and lasts 0.9 s, so no two overlap: i = 75 gives number 76
            // from 0:1:15,000 to 0:1:15,900. The times are not padded with zeros.
            QString cues;
            for (int i = 0; i < count; ++i)
                cues += QStringLiteral("%1\r\n%2:%3:%4,000 --> %2:%3:%4,900\r\n%5\r\n\r\n").arg(i + 1).arg(i / 3600).arg(i / 60 % 60).arg(i % 60).arg(text);
            return cues;
        };
        const QByteArray longLine(longestCue + 1, 'x');
        QTest::newRow("an ordinary SRT") << encoded(cues(line, 1000), "CP932") << QByteArray("CP932") << SubtitleFormat::Srt << true;
        // In CP932 the byte 81 opens a two-byte character, and 20 cannot be its second byte.
        QTest::newRow("bytes its encoding does not have") << encoded(srt(line), "CP932") + "\x81\x20\xFF" << QByteArray("CP932") << SubtitleFormat::Srt << false;
        QTest::newRow("UTF-16 with its mark") << encoded(srt(line), "UTF-16") << QByteArray("UTF-16LE") << SubtitleFormat::Srt << true;
        // The line has 14 characters before its line end, so a tenth of longestCue repeats come to
        // about 1.4 times the limit. No blank line falls between them, so they are all one cue.
        QTest::newRow("an SRT cue too long") << srt(line.repeated(longestCue / 10)).toUtf8() << QByteArray("UTF-8") << SubtitleFormat::Srt << false;
        QTest::newRow("as many characters in cues of their own") << cues(line, longestCue / 10).toUtf8() << QByteArray("UTF-8") << SubtitleFormat::Srt << true;
        QTest::newRow("an ASS line too long") << "Dialogue: 0,0:00:00.00,0:00:05.00,Default," + longLine + '\n' << QByteArray("UTF-8") << SubtitleFormat::Ass << false;
        // 2000 lines of 80 characters are long in total, but no single line is, and the length is
        // judged line by line.
        QTest::newRow("an embedded font's many lines") << "[Fonts]\nfontname: a.ttf\n" + QByteArray(80, 'M').append('\n').repeated(2000) << QByteArray("UTF-8") << SubtitleFormat::Ass << true;
        // C1 controls are what a broken file read as Latin-1 is full of.
        const QString controls = QString(QChar(0x94)).repeated(mostUndrawable + 1);
        QTest::newRow("characters no font draws") << srt(controls).toUtf8() << QByteArray("UTF-8") << SubtitleFormat::Srt << false;
        // Exactly mostUndrawable still passes; the row above has one more and fails.
        QTest::newRow("a few of them") << srt(controls.left(mostUndrawable)).toUtf8() << QByteArray("UTF-8") << SubtitleFormat::Srt << true;
        QTest::newRow("unassigned characters") << srt(QString(QChar(0x0378)).repeated(mostUndrawable + 1)).toUtf8() << QByteArray("UTF-8") << SubtitleFormat::Srt << false;
        // from and to are minutes, padded to two digits: srtAt(0, 1) runs from 00:00:00,000 to
        // 00:01:00,000.
        const auto srtAt = [](int from, int to) {
            return QStringLiteral("1\r\n00:%1:00,000 --> 00:%2:00,000\r\nx\r\n\r\n").arg(from, 2, 10, QChar(u'0')).arg(to, 2, 10, QChar(u'0')).toUtf8();
        };
        QTest::newRow("SRT cues too many at once") << srtAt(0, 1).repeated(mostCuesAtOnce + 1) << QByteArray("UTF-8") << SubtitleFormat::Srt << false;
        // Half of the cues fill the first minute and half the second, so only about half the limit
        // show together. They alternate in the file, so the times jump back with each pair and
        // file order is not time order.
        QTest::newRow("as many, one after another") << (srtAt(0, 1) + srtAt(1, 2)).repeated((mostCuesAtOnce + 1) / 2) << QByteArray("UTF-8") << SubtitleFormat::Srt << true;
        // Style stands before Start here, unlike in the Dialogue line further up, so the times
        // have to be found through the Format line.
        const QByteArray events = "[Events]\nFormat: Layer, Style, Start, End, Text\n";
        QTest::newRow("ASS events too many at once") << events + QByteArray("Dialogue: 0,Default,0:00:00.00,0:00:05.00,{\\p1}m 0 0 l 9 9\n").repeated(mostCuesAtOnce + 1)
                                                     << QByteArray("UTF-8") << SubtitleFormat::Ass << false;
        QTest::newRow("as many, a frame each") << events + [] {
            // One event more than mostCuesAtOnce, each a hundredth of a second long and starting
            // as the last one ends: i = 99 runs from 0:00:00.99 to 0:00:01.00. The minutes stay at
            // 00, so the seconds are valid only while the limit is below 5999.
            QByteArray lines;
            for (int i = 0; i <= mostCuesAtOnce; ++i)
                lines += "Dialogue: 0,Default,0:00:" + QByteArray::number(i / 100).rightJustified(2, '0') + '.' + QByteArray::number(i % 100).rightJustified(2, '0') +
                         ",0:00:" + QByteArray::number((i + 1) / 100).rightJustified(2, '0') + '.' + QByteArray::number((i + 1) % 100).rightJustified(2, '0') + ",x\n";
            return lines;
        }() << QByteArray("UTF-8") << SubtitleFormat::Ass << true;
        // Tabs are control characters as well, but must not be held against a text as undrawable.
        QTest::newRow("tabs") << srt(QString(QChar(u'\t')).repeated(1000)).toUtf8() << QByteArray("UTF-8") << SubtitleFormat::Srt << true;
    }
    void drawnInGoodTime()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, encoding);
        QFETCH(SubtitleFormat, format);
        QFETCH(bool, inGoodTime);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(showsInGoodTime(bytes, encoding, format), inGoodTime);
    }
};

// Only bytes and files are handled, so no GUI application is set up and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestSubtitles)
#include "test_subtitles.moc"
