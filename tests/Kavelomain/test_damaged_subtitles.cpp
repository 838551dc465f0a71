// SPDX-License-Identifier: GPL-3.0-or-later
// Two hundred damaged subtitle files, each beside a movie of its own, played
// through by the program on the real engine: bits flipped as a fuzzer flips
// them, truncations, overwritten and repeated runs, and hostile forms. The
// list plays on to its end, the window's thread is never held up, no box
// shows and the list is saved whole. Under the sanitized build any report
// fails the test. The files come from a fixed seed: the same every run.
#include "ByteFiles.h"
#include "Clips.h"
#include "Encodings.h"
#include "media/MpvBackend.h"
#include "TestProgram.h"

#include <QSettings>
#include <QtTest>
#include <random>

using namespace kavelo;

namespace {

// A subtitle: its extension and bytes; a VobSub index comes with its pictures.
struct Subtitle {
    QByteArray extension;
    QByteArray bytes;
    QByteArray pictures = {};
};

const QString line = QStringLiteral("①番目の<i>髙橋</i>さん、<font color=\"#ff0000\">ｶﾀｶﾅ</font>も");

QByteArray srtText()
{
    QString text;
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("%1\r\n00:00:%2,000 --> 00:00:%3,500\r\n%4\r\n\r\n").arg(i + 1).arg(i, 2, 10, QChar(u'0')).arg(i, 2, 10, QChar(u'0')).arg(line);
    return text.toUtf8();
}

// An ASS or SSA file up to its events' format line.
QByteArray assHead(const char* version)
{
    return QByteArray("[Script Info]\nScriptType: ") + version +
           "\nPlayResX: 320\nPlayResY: 240\n\n[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, OutlineColour, BorderStyle, Outline, Alignment, MarginV\n"
           "Style: Default,ＭＳ Ｐゴシック,24,&H00FFFFFF,&H00000000,1,2,2,10\n\n[Events]\n"
           "Format: Layer, Start, End, Style, Text\n";
}

QByteArray assText(const char* version)
{
    return assHead(version) +
           "Dialogue: 0,0:00:00.00,0:00:30.00,Default,{\\pos(160,200)\\t(0,500,\\fscx150)\\blur2}" + line.toUtf8() + "\n"
           "Dialogue: 0,0:00:00.00,0:00:30.00,Default,{\\clip(0,0,100,100)\\p1}m 0 0 l 100 0 100 100 0 100{\\p0}\n"
           "Dialogue: 1,0:00:00.10,0:00:10.00,Default,{\\move(0,0,300,200)\\fad(100,100)\\k20}カラ{\\k20}オケ\n"
           "\n[Fonts]\nfontname: broken_0.ttf\n" + QByteArray(400, 'M') + "\n";
}

QByteArray vobSubIndex()
{
    QByteArray index = "# VobSub index file, v7\nsize: 320x240\npalette: 000000, ffffff, 808080, 000000\nid: ja, index: 0\n";
    for (int i = 0; i < 10; ++i)
        index += "timestamp: 00:00:0" + QByteArray::number(i) + ":000, filepos: " + QByteArray::number(i * 2048, 16).rightJustified(9, '0') + '\n';
    return index;
}

// MPEG pack and private-stream headers among random bytes: pictures the decoder gets far with.
QByteArray vobSubPictures(std::mt19937& random)
{
    QByteArray bytes(10 * 2048, '\0');
    for (char& byte : bytes)
        byte = char(random());
    for (int i = 0; i < 10; ++i) {
        bytes.replace(i * 2048, 4, "\x00\x00\x01\xBA", 4);
        bytes.replace(i * 2048 + 14, 4, "\x00\x00\x01\xBD", 4);
    }
    return bytes;
}

// The undamaged forms a user meets.
QList<Subtitle> originals(std::mt19937& random)
{
    const QByteArray srt = srtText();
    return {
        {".srt", srt},
        {".srt", converted(srt, "UTF-8", "CP932")},
        {".srt", "\xFF\xFE" + converted(srt, "UTF-8", "UTF-16LE")},
        {".ass", assText("v4.00+")},
        {".ssa", assText("v4.00")},
        {".idx", vobSubIndex(), vobSubPictures(random)},
    };
}

// Damage as a fuzzer does it, kind by kind.
QByteArray damaged(QByteArray bytes, int kind, std::mt19937& random)
{
    const auto at = [&](qsizetype size) { return size > 0 ? qsizetype(random() % size) : 0; };
    switch (kind) {
    case 0:
    case 1:
    case 2: { // bits flipped, at zzuf's own ratio and above
        const double ratios[] = {0.004, 0.02, 0.1};
        std::bernoulli_distribution flips(ratios[kind]);
        for (char& byte : bytes)
            for (int bit = 0; bit < 8; ++bit)
                if (flips(random))
                    byte = char(byte ^ (1 << bit));
        return bytes;
    }
    case 3: // cut anywhere
        return bytes.left(at(bytes.size()));
    case 4: // runs overwritten with random bytes
        for (int run = 0; run < 8; ++run) {
            const qsizetype start = at(bytes.size());
            for (qsizetype i = start; i < std::min(bytes.size(), start + 1 + at(64)); ++i)
                bytes[i] = char(random());
        }
        return bytes;
    case 5: { // a slice repeated until the file is megabytes long
        const qsizetype start = at(bytes.size());
        const QByteArray slice = bytes.mid(start, 1 + at(200));
        return bytes.left(start) + slice.repeated(3 * 1024 * 1024 / slice.size()) + bytes.mid(start);
    }
    default: // its lines shuffled
        QByteArrayList lines = bytes.split('\n');
        std::shuffle(lines.begin(), lines.end(), random);
        return lines.join('\n');
    }
}
constexpr int damageKinds = 7;

// Forms made to hurt a parser rather than by chance.
QList<Subtitle> hostile()
{
    const QByteArray head = assHead("v4.00+");
    const auto dialogue = [&](const QByteArray& text) { return head + "Dialogue: 0,0:00:00.00,0:00:30.00,Default," + text + "\n"; };
    QByteArray manyCues;
    for (int i = 0; i < 100000; ++i)
        manyCues += QByteArray::number(i) + "\n00:00:00,000 --> 00:00:30,000\nx\n\n";
    return {
        {".ass", dialogue("{" + QByteArray(50000, '(') + "}" + QByteArray(50000, '{') + "x")},
        {".ass", dialogue(QByteArray("{\\t(\\t(\\t(\\t(").repeated(5000) + "}x")},
        {".ass", dialogue("{\\fs1000000000\\bord1000000\\blur100000\\fscx1000000\\fscy1000000}x")},
        {".ass", dialogue("{\\p1}m 0 0 l 2147483647 0 2147483647 2147483647 -2147483648 0{\\p0}")},
        {".ass", dialogue("{\\clip(1,m 0 0 l 99999999 99999999 -99999999 5)}x")},
        {".ass", head + "[Fonts]\nfontname: a.ttf\n" + QByteArray(300000, '!') + "\nfontname: b.ttf\n" + QByteArray(1, '`') + "\n"},
        {".ass", head + "[Fonts]\nfontname: " + QByteArray(100000, 'f') + ".ttf\n" + QByteArray(80, 'M').repeated(1000)},
        {".ass", QByteArray("[Script Info]\nPlayResX: -1\nPlayResY: 0\nWrapStyle: 99\n[V4+ Styles]\nFormat: " + QByteArray("Name, ").repeated(10000))},
        {".srt", "1\n99:99:99,999 --> -1:00:00,000\nx\n\n2\n00:00:00,000 --> 4294967296:00:00,000\ny\n"},
        {".srt", manyCues},
        {".srt", QByteArray(1024 * 1024, 'x')},
        {".srt", QByteArray(4096, '\0')},
        {".srt", "1\n00:00:00,000 --> 00:00:30,000\n" + QByteArray("<i><b><u><font color=red>").repeated(20000) + "x\n"},
        {".srt", "1\n00:00:00,000 --> 00:00:30,000\n\xC0\x80\xED\xA0\x80\xF8\x88\x80\x80\x80\xFF\xFE\n"},
        {".srt", "\xFF\xFE" + QByteArray("\x00\xD8\x00\xDC\x00\xD8x", 7).repeated(2000)},
        {".srt", "\xFE\xFF" + srtText()},
        {".srt", "\xEF\xBB\xBF" "1\n00:00:00,000 --> 00:00:30,000\n" + encoded(QStringLiteral("字幕です"), "EUC-JP") + "\n"},
        {".srt", "\x1B$B" + QByteArray("\x1B(J\x1B$@", 6).repeated(10000)},
        {".idx", "size: 100000x100000\nid: ja, index: 0\ntimestamp: 00:00:00:000, filepos: fffffffffffffff\n", QByteArray(100, '\0')},
        {".idx", vobSubIndex(), QByteArray()},
    };
}

} // namespace

class TestDamagedSubtitles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void damagedSubtitlesNeverHoldUpTheList()
    {
        TestProgram program({.engine = std::make_unique<MpvBackend>(), .testDrivesPoll = true});
        const QByteArray folder = QFile::encodeName(program.folder.path()) + '/';
        const QByteArray clip = folder + "clip.mpg";
        QVERIFY(makeClip({"-f", "lavfi", "-i", "color=c=0x203040:s=160x120:r=25:d=0.24", "-c:v", "mpeg1video", "-f", "mpeg", QFile::decodeName(clip)}));
        const QByteArray movie = readBytes(QFile::decodeName(clip));

        std::mt19937 random(20270103);
        QList<Subtitle> subtitles = hostile();
        const QList<Subtitle> forms = originals(random);
        for (int i = 0; subtitles.size() < 199; ++i) {
            const Subtitle& form = forms[i % forms.size()];
            const int kind = i / forms.size() % damageKinds;
            // A VobSub pair is damaged in its pictures or its index.
            if (!form.pictures.isEmpty() && i / forms.size() % 2)
                subtitles.append({form.extension, form.bytes, damaged(form.pictures, kind, random)});
            else
                subtitles.append({form.extension, damaged(form.bytes, kind, random), form.pictures});
        }
        QByteArrayList movies;
        for (qsizetype i = 0; i < subtitles.size(); ++i) {
            const QByteArray name = folder + "m" + QByteArray::number(i).rightJustified(3, '0');
            QVERIFY(writeFile(name + ".mpg", movie) && writeFile(name + subtitles[i].extension, subtitles[i].bytes));
            QVERIFY(subtitles[i].pictures.isEmpty() || writeFile(name + ".sub", subtitles[i].pictures));
            movies << name + ".mpg";
        }
        // One of 100 MiB, holding nothing on the disk.
        const QByteArray huge = folder + "huge";
        QVERIFY(writeFile(huge + ".mpg", movie));
        QFile hugeSubtitle(QFile::decodeName(huge + ".srt"));
        QVERIFY(hugeSubtitle.open(QIODevice::WriteOnly) && hugeSubtitle.resize(100 * 1024 * 1024));
        hugeSubtitle.close();
        movies << huge + ".mpg";
        for (const QByteArray& path : movies)
            program.f1.AddFile(path);
        program.core.options().set(Option::Rep1, false);
        QVERIFY(program.core.options()[Option::Next1]);
        program.showList();

        // How long the window's thread was ever kept from its events, and with which movie.
        QByteArrayList opened;
        QElapsedTimer sinceTick;
        qint64 longestHold = 0;
        QByteArray heldBy;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (const qint64 hold = sinceTick.restart(); hold > longestHold) {
                longestHold = hold;
                heldBy = opened.value(opened.size() - 1);
            }
        });
        sinceTick.start();
        tick.start(10);

        connect(&program.core.playback(), &PlaybackController::opened, this, [&](QSize, const QByteArray& path) { opened << path; });
        program.select(0);
        QVERIFY(guarded([&] { program.f1.ListBox1DblClick(); }));
        const MediaPlayer& player = program.core.player();
        for (qsizetype i = 0; i < movies.size(); ++i) {
            QVERIFY2(QTest::qWaitFor([&] {
                return opened.size() == i + 1 && (player.DeviceID() == 0 || (player.Length() > 0 && player.Position() == player.Length()));
            }, 10000), qPrintable("never ended: " + movies[i]));
            QVERIFY2(player.DeviceID() != 0, qPrintable(QFile::decodeName(movies[i]) + " failed: " + program.boxes.errors.join('\n')));
            QVERIFY2(program.boxes.errors.isEmpty(), qPrintable(program.boxes.errors.join('\n')));
            if (i + 1 < movies.size())
                QVERIFY(guarded([&] { program.f1.Timer1Timer(); }));
        }
        QCOMPARE(opened, movies);
        const QString held = QStringLiteral("the window's thread held for %1 ms, by %2").arg(longestHold).arg(QFile::decodeName(heldBy));
        QVERIFY2(longestHold < 2000, qPrintable(held));
        qInfo("%s", qPrintable(held));

        QVERIFY(program.f1.close());
        const QSettings saved(program.folder.filePath(QStringLiteral("kavelo.ini")), QSettings::IniFormat);
        QCOMPARE(saved.value("FILE/Num").toInt(), movies.size());
        QCOMPARE(program.core.playlist().fullPaths(), movies);
    }
};

QTEST_MAIN(TestDamagedSubtitles)
#include "test_damaged_subtitles.moc"
