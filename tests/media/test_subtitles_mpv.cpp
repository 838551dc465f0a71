// SPDX-License-Identifier: GPL-3.0-or-later
// Subtitles beside a movie as the real engine shows them, in both outputs: a
// text in each encoding draws exactly as the same text from UTF-8 does, the
// subtitle the rules choose is the one shown, and one they pass over is not.
#include "ByteFiles.h"
#include "Clips.h"
#include "Encodings.h"
#include "media/MediaPlayer.h"
#include "media/MpvBackend.h"
#include "media/Subtitles.h"
#include "system/Errors.h"
#include "widgets/VideoPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

using namespace kavelo;

namespace {

constexpr QSize movie(320, 240);
const QString cueTimes = QStringLiteral("1\r\n00:00:00,000 --> 00:00:30,000\r\n");
const QString japanese = QStringLiteral("①番目の髙橋さん、ｶﾀｶﾅも");
const QString other = QStringLiteral("別の字幕です");

QByteArray srt(const QString& line, const char* encoding, const QByteArray& mark = {})
{
    return mark + encoded(cueTimes + line + QStringLiteral("\r\n"), encoding);
}

// A still, dark picture: only the subtitle changes what the screen shows.
bool makeMovie(const QString& path)
{
    return makeClip({"-f", "lavfi", "-i", QStringLiteral("color=c=0x203040:s=%1x%2:r=25:d=30").arg(movie.width()).arg(movie.height()),
                     "-c:v", "mpeg1video", "-f", "mpeg", path});
}

// The movie at folder/name open and playing in a window of its size.
struct Playing {
    QWidget window;
    QWidget* panel = new QWidget(&window);
    MediaPlayer player;

    Playing(VideoOutput output, const QByteArray& path, QSize size = movie) : player(std::make_unique<MpvBackend>(output))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        window.resize(size);
        player.setDisplay(displayIn(panel));
        player.setFileName(path);
        player.Open();
        window.show();
        player.Play();
    }
    QImage shot() const
    {
        const QPoint origin = panel->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), panel->width(), panel->height()).toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// Pixels of the lower third that are near white: the subtitle's text.
int textPixels(const QImage& shot)
{
    int count = 0;
    for (int y = shot.height() * 2 / 3; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += qGray(shot.pixel(x, y)) > 200;
    return count;
}

// Pixels that differ between two shots by more than a rounding's worth.
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += !nearColour(a.pixelColor(x, y), b.pixelColor(x, y), 24);
    return count;
}

// What the movie at path shows once it has played a while: its subtitle has come by then.
QImage shown(VideoOutput output, const QByteArray& path, bool withText)
{
    Playing playing(output, path);
    QImage shot;
    const bool came = QTest::qWaitFor([&] {
        shot = playing.shot();
        return (textPixels(shot) > 50) == withText;
    }, 10000);
    // Without text, the picture stands a moment longer: a subtitle would have come by then.
    if (came && !withText) {
        QTest::qWait(1500);
        shot = playing.shot();
    }
    return came ? shot : QImage();
}

const std::pair<VideoOutput, const char*> outputs[] = {{VideoOutput::Software, "software"}, {VideoOutput::OpenGL, "OpenGL"}};

} // namespace

using Files = QList<std::pair<QByteArray, QByteArray>>;

class TestSubtitlesMpv : public QObject {
    Q_OBJECT

    ByteTempDir m_dir;
    QByteArray m_movie;
    int m_folders = 0;

    // A folder of its own holding the movie under movieName and the files given; the movie's path.
    QByteArray movieWith(const QByteArray& movieName, const Files& files)
    {
        const QByteArray folder = m_dir.path() + '/' + QByteArray::number(++m_folders) + '/';
        if (!makeFolder(folder) || !makeFolder(folder + "subs") || !writeFile(folder + movieName, m_movie))
            return {};
        for (const auto& [file, bytes] : files)
            if (!writeFile(folder + file, bytes))
                return {};
        return folder + movieName;
    }
    // What the text shows as, from UTF-8, beside a movie of its own.
    QImage reference(VideoOutput output, const QString& text)
    {
        return shown(output, movieWith("m.mpg", {{"m.srt", srt(text, "UTF-8")}}), true);
    }

private slots:
    void initTestCase()
    {
        const QString path = QFile::decodeName(m_dir.path() + "/m.mpg");
        QVERIFY(makeMovie(path));
        m_movie = readBytes(path);
        // The program's windows are in a Japanese font; subtitles take theirs.
        QFont font;
        font.setFamilies({QStringLiteral("Noto Sans CJK JP")});
        QGuiApplication::setFont(font);
    }

    void eachEncodingShowsAsWritten_data()
    {
        QTest::addColumn<VideoOutput>("output");
        QTest::addColumn<QByteArray>("subtitle");
        QTest::addColumn<QString>("text");
        for (const auto& [output, name] : outputs) {
            const auto row = [&](const char* encoding) -> QTestData& { return QTest::addRow("%s, %s", name, encoding) << output; };
            // EUC-JP, ISO-2022-JP and plain Shift_JIS lack CP932's ① and 髙.
            row("CP932") << srt(japanese, "CP932") << japanese;
            row("Shift_JIS") << srt(other, "SHIFT_JIS") << other;
            row("EUC-JP") << srt(other, "EUC-JP") << other;
            row("ISO-2022-JP") << srt(other, "ISO-2022-JP") << other;
            row("UTF-16LE") << srt(japanese, "UTF-16") << japanese;
            row("UTF-16BE") << srt(japanese, "UTF-16BE", "\xFE\xFF") << japanese;
            row("UTF-8 with its mark") << srt(japanese, "UTF-8", "\xEF\xBB\xBF") << japanese;
        }
    }
    void eachEncodingShowsAsWritten()
    {
        QFETCH(VideoOutput, output);
        QFETCH(QByteArray, subtitle);
        QFETCH(QString, text);
        QVERIFY(!subtitle.isEmpty());
        const QImage expected = reference(output, text);
        QVERIFY(!expected.isNull());
        const QByteArray movie = movieWith("m.mpg", {{"m.srt", subtitle}});
        QVERIFY(!movie.isEmpty());
        const QImage seen = shown(output, movie, true);
        QVERIFY2(!seen.isNull(), "no subtitle shown");
        const int differing = differingPixels(seen, expected);
        QVERIFY2(differing >= 0 && differing < 20, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }

    // An ASS style's font that is not installed falls back to the windows' font.
    void missingFontFallsBackToTheWindowsFont_data()
    {
        QTest::addColumn<VideoOutput>("output");
        for (const auto& [output, name] : outputs)
            QTest::newRow(name) << output;
    }
    void missingFontFallsBackToTheWindowsFont()
    {
        QFETCH(VideoOutput, output);
        const auto ass = [](const QString& font) {
            return QStringLiteral("[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n[V4+ Styles]\n"
                                  "Format: Name, Fontname, Fontsize, PrimaryColour, OutlineColour, BorderStyle, Outline, Alignment, MarginV\n"
                                  "Style: Default,%1,24,&H00FFFFFF,&H00000000,1,1,2,10\n\n[Events]\n"
                                  "Format: Layer, Start, End, Style, Text\nDialogue: 0,0:00:00.00,0:00:30.00,Default,%2\n")
                .arg(font, japanese)
                .toUtf8();
        };
        const QImage expected = shown(output, movieWith("m.mpg", {{"m.ass", ass(QStringLiteral("Noto Sans CJK JP"))}}), true);
        QVERIFY(!expected.isNull());
        const QImage seen = shown(output, movieWith("m.mpg", {{"m.ass", ass(QStringLiteral("ＭＳ Ｐゴシック"))}}), true);
        QVERIFY2(!seen.isNull(), "no subtitle shown");
        const int differing = differingPixels(seen, expected);
        QVERIFY2(differing >= 0 && differing < 20, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }

    // In a window of any shape the text keeps its size against the picture,
    // which is the largest of the movie's shape that fits, and stays whole.
    void textScalesWithThePicture_data()
    {
        QTest::addColumn<VideoOutput>("output");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("pictureHeight");
        for (const auto& [output, name] : outputs) {
            const auto row = [&](const char* what, QSize window, int pictureHeight) { QTest::addRow("%s, %s", name, what) << output << window << pictureHeight; };
            row("half the movie", QSize(160, 120), 120);
            row("twice the movie", QSize(640, 480), 480);
            row("wider than the movie", QSize(960, 360), 360);
            row("taller than the movie", QSize(320, 720), 240);
        }
    }
    void textScalesWithThePicture()
    {
        QFETCH(VideoOutput, output);
        QFETCH(QSize, window);
        QFETCH(int, pictureHeight);
        const QByteArray path = movieWith("m.mpg", {{"m.srt", srt(japanese, "UTF-8")}});
        QVERIFY(!path.isEmpty());
        const QRect natural = textBounds(shown(output, path, true));
        QVERIFY2(!natural.isNull(), "no subtitle shown");
        Playing playing(output, path, window);
        QRect seen;
        QTRY_VERIFY_WITH_TIMEOUT(!(seen = textBounds(playing.shot())).isNull(), 10000);
        // Let the surface settle at its size.
        QTest::qWait(500);
        seen = textBounds(playing.shot());
        // Its width, the larger side, tells its size best.
        const double expected = natural.width() * double(pictureHeight) / movie.height();
        const QString sizes = QStringLiteral("text %1 px wide, %2 expected; %3 px high at %4,%5")
                                  .arg(seen.width()).arg(expected).arg(seen.height()).arg(seen.x()).arg(seen.y());
        QVERIFY2(std::abs(seen.width() - expected) <= expected * 0.1 + 2, qPrintable(sizes));
        QVERIFY2(seen.left() > 0 && seen.right() < window.width() - 1 && seen.bottom() < window.height() - 1, qPrintable(sizes));
    }

    // Paused, a seek or a step shows the subtitle of the new position.
    void newPositionShowsItsSubtitle_data()
    {
        QTest::addColumn<VideoOutput>("output");
        for (const auto& [output, name] : outputs)
            QTest::newRow(name) << output;
    }
    void newPositionShowsItsSubtitle()
    {
        QFETCH(VideoOutput, output);
        const QImage first = reference(output, japanese);
        const QImage second = reference(output, other);
        QVERIFY(!first.isNull() && !second.isNull());
        const QString cues = QStringLiteral("1\r\n00:00:00,000 --> 00:00:01,000\r\n%1\r\n\r\n2\r\n00:00:01,500 --> 00:00:30,000\r\n%2\r\n").arg(japanese, other);
        const QByteArray path = movieWith("m.mpg", {{"m.srt", cues.toUtf8()}});
        QVERIFY(!path.isEmpty());
        Playing paused(output, path);
        paused.player.Pause();
        const auto shows = [&](const QImage& expected) {
            const int differing = differingPixels(paused.shot(), expected);
            return differing >= 0 && differing < 20;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows(first), 10000);
        // 25 frames a second: frame 50 is 2 s in, frame 10 0.4 s.
        paused.player.setPosition(50);
        QTRY_VERIFY_WITH_TIMEOUT(shows(second), 10000);
        paused.player.setPosition(10);
        QTRY_VERIFY_WITH_TIMEOUT(shows(first), 10000);
        QCOMPARE(paused.player.Mode(), int(MediaPlayer::mpPaused));
    }

    // Whatever a subtitle file holds, the movie opens, plays, answers and
    // closes, with no box: one that cannot be read is left out.
    void badSubtitleLeavesTheMovieAlone_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray head = "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize\n"
                                "Style: Default,Noto Sans CJK JP,40\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n";
        const QByteArray good = srt(japanese, "UTF-8");
        QByteArray garbage(64 * 1024, '\0');
        for (qsizetype i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("truncated in a cue") << QByteArray("m.srt") << good.left(good.size() / 2);
        QTest::newRow("truncated in a character") << QByteArray("m.srt") << good.left(good.size() - 5);
        QTest::newRow("empty") << QByteArray("m.srt") << QByteArray();
        QTest::newRow("binary garbage") << QByteArray("m.srt") << garbage;
        QTest::newRow("garbage ASS") << QByteArray("m.ass") << garbage;
        QTest::newRow("deep tag nesting") << QByteArray("m.ass")
            << head + "Dialogue: 0,0:00:00.00,0:00:30.00,Default,{" + QByteArray(20000, '(') + "\\t(\\t(\\t(}" + QByteArray(100000, '{') + "x\n";
        QTest::newRow("huge sizes") << QByteArray("m.ass")
            << head + "Dialogue: 0,0:00:00.00,0:00:30.00,Default,{\\fs100000000\\bord100000\\blur100000\\fscx100000}" + japanese.toUtf8() + "\n";
        QTest::newRow("broken embedded font") << QByteArray("m.ass")
            << head + "Dialogue: 0,0:00:00.00,0:00:30.00,Default,x\n\n[Fonts]\nfontname: broken.ttf\n" + QByteArray(5000, 'M') + "!!!\x01\n";
        QTest::newRow("VobSub index with garbage pictures") << QByteArray("m.idx")
            << QByteArray("# VobSub index file, v7\nsize: 720x480\nid: ja, index: 0\ntimestamp: 00:00:00:000, filepos: 000000000\n");
        QTest::newRow("times out of order and huge") << QByteArray("m.srt")
            << "1\r\n99:59:59,999 --> 00:00:00,000\r\nx\r\n\r\n2\r\n00:00:00,000 --> 99999:00:00,000\r\ny\r\n" + good;
    }
    void badSubtitleLeavesTheMovieAlone()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, bytes);
        Files files{{name, bytes}};
        if (name.endsWith(".idx"))
            files.append({"m.sub", QByteArray(4096, '\xFF')});
        const QByteArray path = movieWith("m.mpg", files);
        QVERIFY(!path.isEmpty());
        Playing playing(VideoOutput::Software, path);
        QTest::qWait(1000);
        playing.player.Pause();
        QCOMPARE(playing.player.Mode(), int(MediaPlayer::mpPaused));
        playing.player.Close();
        QCOMPARE(playing.player.DeviceID(), 0);
    }

    // The subtitle is added after the first frame: a movie closed right after
    // it opens, again and again, lets its subtitle go with it, and the next
    // open keeps to its time; the last one opened still shows its text.
    void closedRightAfterItsOpen()
    {
        const QByteArray first = movieWith("m.mpg", {{"m.srt", srt(japanese, "UTF-8")}});
        const QByteArray second = movieWith("n.mpg", {{"n.ass", "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
                                                                 "Format: Layer, Start, End, Style, Text\n"
                                                                 "Dialogue: 0,0:00:00.00,0:00:30.00,Default,x\n"}});
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        Playing playing(VideoOutput::Software, first);
        for (int i = 0; i < 30; ++i) {
            playing.player.setFileName(i % 2 ? first : second);
            QElapsedTimer clock;
            clock.start();
            try {
                playing.player.Open();
            } catch (const EMCIDeviceError& error) {
                QFAIL(qPrintable(QStringLiteral("open %1 failed: %2").arg(i).arg(error.message())));
            }
            QVERIFY2(clock.elapsed() < 2000, qPrintable(QStringLiteral("open %1 took %2 ms").arg(i).arg(clock.elapsed())));
            playing.player.Close();
        }
        playing.player.setFileName(first);
        playing.player.Open();
        playing.player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(textPixels(playing.shot()) > 50, 10000);
    }

    // Which file beside the movie shows, through the engine.
    void theChosenFileShows_data()
    {
        QTest::addColumn<VideoOutput>("output");
        QTest::addColumn<QByteArray>("movieName");
        QTest::addColumn<Files>("files");
        QTest::addColumn<QString>("text"); // empty: no subtitle shows
        const QByteArray sjisName = "\x93\xAE\x89\xE6"; // "動画" in Shift-JIS, not UTF-8
        for (const auto& [output, name] : outputs) {
            const auto row = [&](const char* what) -> QTestData& { return QTest::addRow("%s, %s", name, what) << output; };
            row("Japanese before untagged") << QByteArray("m.mpg") << Files{{"m.srt", srt(other, "UTF-8")}, {"m.ja.srt", srt(japanese, "UTF-8")}} << japanese;
            row("untagged before English") << QByteArray("m.mpg") << Files{{"m.en.srt", srt(japanese, "UTF-8")}, {"m.SRT", srt(other, "UTF-8")}} << other;
            row("a name that is not UTF-8") << sjisName + ".MPG" << Files{{sjisName + ".srt", srt(japanese, "CP932")}} << japanese;
            row("a name with a comma and a colon") << QByteArray("a, b:c.mpg") << Files{{"a, b:c.srt", srt(japanese, "UTF-8")}} << japanese;
            row("another movie's") << QByteArray("m.mpg") << Files{{"m2.srt", srt(japanese, "UTF-8")}, {"mm.srt", srt(japanese, "UTF-8")}} << QString();
            row("in a folder of subtitles") << QByteArray("m.mpg") << Files{{"subs/m.srt", srt(japanese, "UTF-8")}} << QString();
            row("too large") << QByteArray("m.mpg") << Files{{"m.srt", srt(japanese, "UTF-8") + QByteArray(largestSubtitle, '\n')}} << QString();
        }
    }
    void theChosenFileShows()
    {
        QFETCH(VideoOutput, output);
        QFETCH(QByteArray, movieName);
        QFETCH(Files, files);
        QFETCH(QString, text);
        const QByteArray movie = movieWith(movieName, files);
        QVERIFY(!movie.isEmpty());
        const QImage seen = shown(output, movie, !text.isEmpty());
        QVERIFY2(!seen.isNull(), text.isEmpty() ? "a subtitle shown" : "no subtitle shown");
        if (text.isEmpty())
            return;
        const int differing = differingPixels(seen, reference(output, text));
        QVERIFY2(differing >= 0 && differing < 20, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }
};

QTEST_MAIN(TestSubtitlesMpv)
#include "test_subtitles_mpv.moc"
