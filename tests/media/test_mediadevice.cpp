// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClipPicture.h"
#include "media/MediaPlayer.h"
#include "media/MpvBackend.h"
#include "media/MpvLibrary.h"
#include "system/Errors.h"
#include "widgets/VideoPanel.h"

#include <QVBoxLayout>
#include <QtTest>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kavelo;

namespace {
// The option the engine is to refuse, as if it did not know it.
const char* refusedOption = nullptr;
// The engine core made last.
mpv_handle* lastCore = nullptr;
// Requests to set a property or run a command are lost on the way, as to an engine that hangs.
bool requestsLost = false;
// libmpv's own, which the stand-ins below call.
MpvFunctions real;

int refusingSetOption(mpv_handle* handle, const char* name, const char* value)
{
    if (refusedOption && std::strcmp(name, refusedOption) == 0)
        return MPV_ERROR_OPTION_NOT_FOUND;
    return real.set_option_string(handle, name, value);
}

mpv_handle* recordingCreate()
{
    return lastCore = real.create();
}

// A client of the engine made last that holds it at a hook, as a hung engine
// would, until released.
struct Staller {
    mpv_handle* client = mpv_create_client(lastCore, "staller");

    explicit Staller(const char* hook)
    {
        if (client && mpv_hook_add(client, 1, hook, 0) < 0)
            release();
    }
    ~Staller() { release(); }
    void release()
    {
        if (client)
            mpv_destroy(client);
        client = nullptr;
    }
};

int losingSetProperty(mpv_handle* handle, uint64_t id, const char* name, mpv_format format, void* data)
{
    return requestsLost ? 0 : real.set_property_async(handle, id, name, format, data);
}

int losingCommand(mpv_handle* handle, uint64_t id, const char** args)
{
    return requestsLost ? 0 : real.command_async(handle, id, args);
}

// A listening socket on the loopback that tells whether anyone connected.
struct Listener {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int port = 0;

    Listener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd, 4) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd); }
    bool contacted() const
    {
        const int client = ::accept(fd, nullptr, nullptr);
        if (client >= 0)
            ::close(client);
        return client >= 0;
    }
};
}

// Both ways of drawing, named for row tags.
const std::pair<VideoOutput, const char*> outputs[] = {{VideoOutput::Software, "software"},
                                                        {VideoOutput::OpenGL, "OpenGL"}};

// The media device on real libmpv, drawing into a panel on an X server.
class TestMediaDevice : public QObject {
    Q_OBJECT

    // A window whose panel the device draws into.
    struct Screen {
        QWidget window;
        QWidget* panel = new QWidget(&window);
        VideoOutput output;
        MpvBackend* engine;
        MediaPlayer player;

        explicit Screen(VideoOutput drawing)
            : output(drawing), engine(new MpvBackend(drawing)), player(std::unique_ptr<MediaBackend>(engine))
        {
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(panel);
            player.setDisplay(displayIn(panel));
            window.setGeometry(0, 0, 320, 240);
            window.show();
        }
    };
    std::unique_ptr<Screen> screen;
    MediaPlayer* player = nullptr;

    static QByteArray clip(const char* name) { return QByteArray(KAVELO_TEST_DATA "/") + name; }

    // A device of its own with the given budgets, drawing where nobody looks, a clip open.
    struct OwnDevice {
        QWidget panel;
        MediaPlayer player;

        OwnDevice(MediaBudgets budgets, const char* name) : player(std::make_unique<MpvBackend>(), budgets)
        {
            player.setDisplay(displayIn(&panel));
            player.setFileName(clip(name));
            player.Open();
        }
    };

    // The device drawing by output, on screen; made anew only when the output changes.
    void use(VideoOutput output)
    {
        if (screen && screen->output == output)
            return;
        screen.reset();
        screen = std::make_unique<Screen>(output);
        player = &screen->player;
        QVERIFY(QTest::qWaitForWindowExposed(&screen->window));
    }

    // Opens path and fits the window to its picture, as the list window does.
    void open(const QByteArray& path)
    {
        player->setFileName(path);
        player->Open();
        if (!player->DisplayRect().isEmpty())
            screen->window.resize(player->DisplayRect().size());
    }

    ClipPicture picture() const { return ClipPicture::onScreen(*screen->panel, player->DisplayRect().size()); }

    static QString failureOf(const std::function<void()>& operation)
    {
        try {
            operation();
        } catch (const EMCIDeviceError& error) {
            return error.message();
        }
        return {};
    }

    const QString noAnswer = QStringLiteral("再生ｴﾝｼﾞﾝが時間内に応答しませんでした");

private slots:
    // The device's calls to libmpv that tests hold up or refuse go through these.
    void initTestCase()
    {
        MpvFunctions& functions = libmpv();
        real = functions;
        functions.set_option_string = refusingSetOption;
        functions.create = recordingCreate;
        functions.set_property_async = losingSetProperty;
        functions.command_async = losingCommand;
    }

    // Tests without an output column draw the way the machine suits.
    void init() { use(suitedVideoOutput()); }

    void cleanup()
    {
        if (player)
            player->Close();
    }

    void cleanupTestCase() { screen.reset(); }

    void opens_data()
    {
        QTest::addColumn<VideoOutput>("output");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("length");
        QTest::addColumn<QColor>("colour");
        for (const auto& [output, name] : outputs) {
            QTest::addRow("%s, MPEG-1 with sound", name)
                << output << clip("red.mpg") << QSize(320, 240) << 50 << QColor(Qt::red);
            QTest::addRow("%s, MPEG-4 AVI with PCM", name)
                << output << clip("blue.avi") << QSize(240, 180) << 40 << QColor(Qt::blue);
            QTest::addRow("%s, anamorphic MPEG-2", name)
                << output << clip("wide.mpg") << QSize(853, 480) << 30 << QColor(Qt::green);
            // Sound only: no picture, the unit is the millisecond.
            QTest::addRow("%s, sound only", name) << output << clip("sound.mpg") << QSize() << 1489 << QColor();
        }
    }
    void opens()
    {
        QFETCH(VideoOutput, output);
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QFETCH(int, length);
        QFETCH(QColor, colour);
        use(output);
        open(file);
        QVERIFY(player->DeviceID() != 0);
        QCOMPARE(player->DisplayRect(), QRect(QPoint(0, 0), size));
        QCOMPARE(player->Length(), length);
        QCOMPARE(player->Position(), 0);
        QCOMPARE(player->Mode(), int(MediaPlayer::mpStopped));
        if (colour.isValid()) {
            QTRY_VERIFY(picture().shows(colour));
            QCOMPARE(picture().frame, 0);
        }
    }

    void playsToTheEndAndAgain_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("picture and sound") << clip("red.mpg");
        QTest::newRow("picture only") << clip("wide.mpg");
        QTest::newRow("sound only") << clip("sound.mpg");
    }
    void playsToTheEndAndAgain()
    {
        QFETCH(QByteArray, file);
        open(file);
        const int length = player->Length();
        player->Play();
        QCOMPARE(player->Mode(), int(MediaPlayer::mpPlaying));
        int last = 0;
        QDeadlineTimer deadline(10000);
        while (player->Mode() == MediaPlayer::mpPlaying && !deadline.hasExpired()) {
            const int position = player->Position();
            QVERIFY2(position >= last && position < length, qPrintable(QString::number(position)));
            last = position;
            QTest::qWait(10);
        }
        QVERIFY(last > length / 2);
        QCOMPARE(player->Mode(), int(MediaPlayer::mpStopped));
        QCOMPARE(player->Position(), length);
        // The end is held.
        QTest::qWait(200);
        QCOMPARE(player->Position(), length);

        player->Play();
        QCOMPARE(player->Mode(), int(MediaPlayer::mpPlaying));
        QVERIFY(player->Position() < length / 2);
        QTRY_VERIFY(player->Position() > 0);
    }

    void pauseToggles()
    {
        open(clip("red.mpg"));
        player->Pause();
        QCOMPARE(player->Mode(), int(MediaPlayer::mpStopped));
        player->Play();
        QTRY_VERIFY(player->Position() > 2);
        player->Pause();
        QCOMPARE(player->Mode(), int(MediaPlayer::mpPaused));
        const int held = player->Position();
        QTest::qWait(300);
        QCOMPARE(player->Position(), held);
        player->Pause();
        QCOMPARE(player->Mode(), int(MediaPlayer::mpPlaying));
        QTRY_VERIFY(player->Position() > held);
        player->Stop();
        QCOMPARE(player->Mode(), int(MediaPlayer::mpStopped));
    }

    // Each clip looks the same whichever way it is drawn.
    void samePictureEitherWay_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("frame");
        QTest::newRow("MPEG-1") << clip("red.mpg") << 21;
        QTest::newRow("AVI") << clip("blue.avi") << 13;
        QTest::newRow("anamorphic MPEG-2") << clip("wide.mpg") << 9;
    }
    void samePictureEitherWay()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, frame);
        QList<QImage> shots;
        for (const auto& [output, name] : outputs) {
            use(output);
            open(file);
            player->setPosition(frame);
            QTRY_COMPARE(picture().frame, frame);
            shots << ClipPicture::grab(*screen->panel, player->DisplayRect().size());
            player->Close();
        }
        // Edges of the chroma planes may be upsampled a little differently; all else matches.
        int differing = 0;
        for (int y = 0; y < shots[0].height(); ++y) {
            const auto* one = reinterpret_cast<const QRgb*>(shots[0].constScanLine(y));
            const auto* other = reinterpret_cast<const QRgb*>(shots[1].constScanLine(y));
            for (int x = 0; x < shots[0].width(); ++x) {
                const int difference = std::max({std::abs(qRed(one[x]) - qRed(other[x])),
                                                 std::abs(qGreen(one[x]) - qGreen(other[x])),
                                                 std::abs(qBlue(one[x]) - qBlue(other[x]))});
                differing += difference > 4 ? 1 : 0;
            }
        }
        const int pixels = shots[0].width() * shots[0].height();
        QVERIFY2(differing * 20 < pixels, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(pixels)));
    }

    // Hidden, the window shows nothing, yet each frame is taken at its time and not dropped.
    void playsOnWhileHidden_data()
    {
        QTest::addColumn<VideoOutput>("output");
        for (const auto& [output, name] : outputs)
            QTest::newRow(name) << output;
    }
    void playsOnWhileHidden()
    {
        QFETCH(VideoOutput, output);
        use(output);
        MpvBackend& engine = *screen->engine;
        open(clip("red.mpg"));
        screen->window.hide();
        const MpvBackend::FrameCounts before = engine.frameCounts();
        player->Play();
        QTRY_COMPARE_WITH_TIMEOUT(player->Position(), player->Length(), 5000);
        const MpvBackend::FrameCounts after = engine.frameCounts();
        // A busy machine may drop the odd frame; frames not taken are nearly all dropped.
        QVERIFY2(after.dropped - before.dropped <= 2, qPrintable(QString::number(after.dropped - before.dropped)));
        QCOMPARE(after.drawn, before.drawn);

        player->setPosition(17);
        screen->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen->window));
        QTRY_COMPARE(picture().frame, 17);
        QVERIFY(picture().shows(Qt::red));
    }

    void seeksToTheFrame_data()
    {
        QTest::addColumn<VideoOutput>("output");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<int>>("frames");
        for (const auto& [output, name] : outputs) {
            QTest::addRow("%s, MPEG-1", name) << output << clip("red.mpg") << QList<int>{17, 11, 3, 1, 36, 23, 49, 0};
            QTest::addRow("%s, AVI", name) << output << clip("blue.avi") << QList<int>{23, 5, 38, 39, 1};
            QTest::addRow("%s, MPEG-2", name) << output << clip("wide.mpg") << QList<int>{13, 2, 14, 28, 29, 7};
        }
    }
    void seeksToTheFrame()
    {
        QFETCH(VideoOutput, output);
        QFETCH(QByteArray, file);
        QFETCH(QList<int>, frames);
        use(output);
        open(file);
        for (const int frame : frames) {
            player->setPosition(frame);
            QCOMPARE(player->Position(), frame);
            QCOMPARE(player->Mode(), int(MediaPlayer::mpStopped));
            QTRY_COMPARE(picture().frame, frame);
        }
        // A seek while playing halts there.
        player->Play();
        player->setPosition(10);
        QCOMPARE(player->Mode(), int(MediaPlayer::mpStopped));
        QTest::qWait(200);
        QCOMPARE(player->Position(), 10);
        QTRY_COMPARE(picture().frame, 10);
    }

    void seekToTheEnd_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("exact");
        QTest::newRow("MPEG-1") << clip("red.mpg") << true;
        QTest::newRow("AVI") << clip("blue.avi") << true;
        // mpv seeks sound to the millisecond only roughly near the end.
        QTest::newRow("sound only") << clip("sound.mpg") << false;
    }
    void seekToTheEnd()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, exact);
        open(file);
        const int length = player->Length();
        player->setPosition(length);
        QCOMPARE(player->Position(), length);
        QCOMPARE(player->Mode(), int(MediaPlayer::mpStopped));
        player->Play();
        QVERIFY(player->Position() < length / 2);

        // From the last unit playback runs into the end at once.
        player->setPosition(length - 1);
        if (exact)
            QCOMPARE(player->Position(), length - 1);
        QVERIFY(player->Position() < length);
        QCOMPARE(player->Mode(), int(MediaPlayer::mpStopped));
        player->Play();
        QTRY_COMPARE_WITH_TIMEOUT(player->Position(), length, 5000);
        QCOMPARE(player->Mode(), int(MediaPlayer::mpStopped));
    }

    void withoutDevice()
    {
        const QString noDevice = QStringLiteral("MCI ﾃﾞﾊﾞｲｽがありません");
        QCOMPARE(player->DeviceID(), 0);
        QCOMPARE(failureOf([&] { player->Play(); }), noDevice);
        QCOMPARE(failureOf([&] { player->Pause(); }), noDevice);
        QCOMPARE(failureOf([&] { player->Stop(); }), noDevice);
        QCOMPARE(failureOf([&] { player->Length(); }), noDevice);
        QCOMPARE(failureOf([&] { player->setPosition(0); }), noDevice);
        QCOMPARE(player->Position(), 0);
        QCOMPARE(player->Mode(), int(MediaPlayer::mpNotReady));
    }

    // The user reads a short message, the log keeps the engine's own text.
    void openFails_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        const QString unreadable = QStringLiteral("ﾌｧｲﾙを読み込めません");
        QTest::newRow("missing") << clip("missing.mpg") << unreadable << "loading failed";
        QTest::newRow("folder") << QByteArray(KAVELO_TEST_DATA) << unreadable << "loading failed";
        QTest::newRow("random bytes") << clip("garbage.avi") << QStringLiteral("ﾌｧｲﾙの形式を認識できません") << "unrecognized file format";
        QTest::newRow("no picture, no sound") << clip("huge.avi") << QStringLiteral("再生できる映像も音声もありません") << "no audio or video data played";
    }
    void openFails()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        open(clip("blue.avi"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(QString::fromUtf8(file) + ": " + logged) + '$'));
        QCOMPARE(failureOf([&] { open(file); }), message);
        QCOMPARE(player->DeviceID(), 0);
        QCOMPARE(player->Mode(), int(MediaPlayer::mpNotReady));
        open(clip("red.mpg"));
        QCOMPARE(player->DisplayRect().size(), QSize(320, 240));
    }

    // A length beyond an int counts as unknown: it is learnt at the end.
    void hostileLengthPlaysToItsEnd()
    {
        // The file claims 0xFFFFFFFF frames.
        open(clip("endless.avi"));
        QCOMPARE(player->DisplayRect().size(), QSize(64, 48));
        QCOMPARE(player->Length(), unknownLength);
        QCOMPARE(player->Position(), 0);
        player->Play();
        int last = 0;
        QDeadlineTimer deadline(5000);
        while (player->Mode() == MediaPlayer::mpPlaying && !deadline.hasExpired()) {
            const int position = player->Position();
            QVERIFY(position >= last && position < player->Length());
            last = position;
            QTest::qWait(10);
        }
        QCOMPARE(player->Mode(), int(MediaPlayer::mpStopped));
        // The last of its 20 frames is the end.
        QCOMPARE(player->Length(), 19);
        QCOMPARE(player->Position(), 19);
        player->Play();
        QVERIFY(player->Position() < 19);
        QCOMPARE(player->Length(), 19);
    }

    // A device that has opened nothing costs nothing: no engine, no picture.
    // The first open starts both; a failed first open still leaves them.
    void engineStartsWithTheFirstOpen()
    {
        lastCore = nullptr;
        QWidget window;
        auto* panel = new QWidget(&window);
        (new QVBoxLayout(&window))->addWidget(panel);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        MediaPlayer device(std::make_unique<MpvBackend>());
        device.setDisplay(displayIn(panel));
        window.resize(320, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!lastCore);
        QVERIFY(!panel->findChild<QWidget*>());

        device.setFileName(clip("missing.mpg"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("missing\\.mpg: "));
        QVERIFY(!failureOf([&] { device.Open(); }).isEmpty());
        mpv_handle* const core = lastCore;
        QVERIFY(core);
        QVERIFY(panel->findChild<QWidget*>());

        device.setFileName(clip("red.mpg"));
        device.Open();
        QCOMPARE(lastCore, core);
        QCOMPARE(device.Length(), 50);
        window.resize(device.DisplayRect().size());
        QTRY_VERIFY(ClipPicture::onScreen(*panel, device.DisplayRect().size()).shows(Qt::red));
    }

    // An engine stuck opening a file keeps the open no longer than its budget.
    void openKeepsToItsBudget()
    {
        // The engine starts with the first open.
        OwnDevice own(MediaBudgets{.open = std::chrono::milliseconds(1000)}, "blue.avi");
        MediaPlayer& device = own.player;
        Staller staller("on_load");
        QVERIFY(staller.client);
        device.setFileName(clip("red.mpg"));
        const QString tooSlow = QStringLiteral("時間内に開けませんでした");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("red\\.mpg: " + tooSlow + '$'));
        QElapsedTimer took;
        took.start();
        QCOMPARE(failureOf([&] { device.Open(); }), tooSlow);
        // Waits of their own after the budget would add seconds.
        QVERIFY2(took.elapsed() < 2500, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(device.DeviceID(), 0);

        staller.release();
        device.Open();
        QCOMPARE(device.DisplayRect().size(), QSize(320, 240));
        QCOMPARE(device.Length(), 50);
    }

    // A request the engine never answers: the command fails at its budget,
    // says so in the log and to the caller, and what it was to change stays.
    void unansweredRequestFails_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("mode");
        QTest::newRow("pause") << "Pause" << "pause" << int(MediaPlayer::mpPlaying);
        QTest::newRow("stop") << "Stop" << "pause" << int(MediaPlayer::mpPlaying);
        QTest::newRow("seek") << "setPosition" << "seek" << int(MediaPlayer::mpStopped);
    }
    void unansweredRequestFails()
    {
        QFETCH(QString, command);
        QFETCH(QString, request);
        QFETCH(int, mode);
        OwnDevice own(MediaBudgets{.other = std::chrono::milliseconds(500)}, "red.mpg");
        MediaPlayer& device = own.player;
        device.setPosition(17);
        if (command != "setPosition")
            device.Play();
        requestsLost = true;
        auto restore = qScopeGuard([] { requestsLost = false; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("red\\.mpg: no answer to " + request + " in time$"));
        QElapsedTimer took;
        took.start();
        const QString failure = failureOf([&] {
            if (command == "Pause")
                device.Pause();
            else if (command == "Stop")
                device.Stop();
            else
                device.setPosition(30);
        });
        const qint64 elapsed = took.elapsed();
        restore.dismiss();
        requestsLost = false;
        QCOMPARE(failure, noAnswer);
        // Within its budget, not the default's five seconds; a loaded machine may add some.
        QVERIFY2(elapsed >= 500 && elapsed < 2500, qPrintable(QString::number(elapsed)));
        QCOMPARE(device.Mode(), mode);
        if (command == "setPosition")
            QCOMPARE(device.Position(), 17);
    }

    // An engine stuck letting go of a file: a double-click, which closes and
    // opens, fails within the close's budget and leaves nothing open.
    void stuckCloseFailsTheWholeAction()
    {
        OwnDevice own(MediaBudgets{.open = std::chrono::milliseconds(2000), .other = std::chrono::milliseconds(1000)},
                      "blue.avi");
        MediaPlayer& device = own.player;
        Staller staller("on_unload");
        QVERIFY(staller.client);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("blue\\.avi: no answer to stop in time$"));
        QElapsedTimer took;
        took.start();
        const QString failure = failureOf([&] {
            const MediaPlayer::Action doubleClick(device);
            device.Close();
            device.setFileName(clip("red.mpg"));
            device.Open();
        });
        const qint64 elapsed = took.elapsed();
        QCOMPARE(failure, noAnswer);
        // Close and open, each on a clock of its own, would wait three seconds.
        QVERIFY2(elapsed >= 1000 && elapsed < 2500, qPrintable(QString::number(elapsed)));
        QCOMPARE(device.DeviceID(), 0);

        staller.release();
        device.setFileName(clip("red.mpg"));
        device.Open();
        QCOMPARE(device.DisplayRect().size(), QSize(320, 240));
        QCOMPARE(device.Length(), 50);
    }

    // An option that keeps a path a local file, refused by the engine: nothing
    // is opened. Any other refused option is only logged.
    void refusedOptions_data()
    {
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<bool>("opens");
        for (const char* name : {"autoload-files", "sub-auto", "audio-file-auto", "cover-art-auto", "access-references",
                                 "load-unsafe-playlists", "ordered-chapters", "demuxer", "demuxer-lavf-o"})
            QTest::newRow(name) << QByteArray(name) << false;
        QTest::newRow("osd-level") << QByteArray("osd-level") << true;
    }
    void refusedOptions()
    {
        QFETCH(QByteArray, option);
        QFETCH(bool, opens);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^option " + QString::fromLatin1(option) + "=.* refused"));
        refusedOption = option.constData();
        MediaPlayer device(std::make_unique<MpvBackend>());
        device.setFileName(clip("sound.mpg"));
        const QString failure = failureOf([&] { device.Open(); });
        refusedOption = nullptr;
        if (opens) {
            QCOMPARE(failure, QString());
            QCOMPARE(device.Length(), 1489);
        } else {
            QCOMPARE(failure, QStringLiteral("再生ｴﾝｼﾞﾝが設定 %1 を受け付けないため開けません").arg(QString::fromLatin1(option)));
            QCOMPARE(device.DeviceID(), 0);
            // Refused once, refused for the engine's whole life.
            QCOMPARE(failureOf([&] { device.Open(); }), failure);
        }
    }

    // A path is a local file, whatever it looks like, and a file's content
    // never makes the device open another file or reach the network.
    void onlyLocalFiles()
    {
        const Listener server;
        QVERIFY(server.port != 0);
        const QByteArray url = "http://127.0.0.1:" + QByteArray::number(server.port) + "/red.mpg";
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path()) + '/';
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

        const QString unreadable = QStringLiteral("ﾌｧｲﾙを読み込めません");
        QCOMPARE(failureOf([&] { open(url); }), unreadable);
        QCOMPARE(failureOf([&] { open("a://b.avi"); }), unreadable);

        // The same names as relative paths of real local files.
        QVERIFY(QDir().mkpath(QStringLiteral("http:/127.0.0.1:%1").arg(server.port)));
        QVERIFY(QFile::copy(QString::fromUtf8(clip("red.mpg")), QString::fromLatin1(url)));
        QVERIFY(QDir().mkpath(QStringLiteral("a:")));
        QVERIFY(QFile::copy(QString::fromUtf8(clip("blue.avi")), QStringLiteral("a://b.avi")));
        open(url);
        QCOMPARE(player->DisplayRect().size(), QSize(320, 240));
        open("a://b.avi");
        QCOMPARE(player->DisplayRect().size(), QSize(240, 180));

        // Files that would be playlists, EDL or HLS for a player that follows references.
        const QByteArray red = clip("red.mpg");
        const QList<std::pair<const char*, QByteArray>> references{
            {"list.mpg", "#EXTM3U\n" + red + "\n"},
            {"plain.avi", red + "\n"},
            {"edl.mpg", "# mpv EDL v0\n" + red + "\n"},
            {"stream.avi", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + url + "\n#EXT-X-ENDLIST\n"},
        };
        for (const auto& [name, content] : references) {
            QFile file(QString::fromLatin1(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            QVERIFY2(!failureOf([&] { open(root + name); }).isEmpty(), name);
            QCOMPARE(player->DeviceID(), 0);
        }
        QTest::qWait(200);
        QVERIFY(!server.contacted());
    }

    // A name that is not valid UTF-8 reaches libmpv byte for byte.
    void byteName()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.path()) + "/\x83\x4a\x83\x78\x83\x8d.mpg";
        QFile source(QString::fromUtf8(clip("red.mpg")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray content = source.readAll();
        FILE* target = std::fopen(path.constData(), "wb");
        QVERIFY(target);
        QCOMPARE(std::fwrite(content.constData(), 1, content.size(), target), size_t(content.size()));
        std::fclose(target);
        // QTemporaryDir cannot remove a name it cannot decode.
        const auto remove = qScopeGuard([&] { ::unlink(path.constData()); });
        open(path);
        QCOMPARE(player->DisplayRect().size(), QSize(320, 240));
        QCOMPARE(player->Length(), 50);
    }

    // Either may go first, the video window or the device, even while a movie plays.
    void teardownInEitherOrder_data()
    {
        QTest::addColumn<VideoOutput>("output");
        QTest::addColumn<bool>("surfaceFirst");
        for (const auto& [output, name] : outputs) {
            QTest::addRow("%s, video window first", name) << output << true;
            QTest::addRow("%s, device first", name) << output << false;
        }
    }
    void teardownInEitherOrder()
    {
        QFETCH(VideoOutput, output);
        QFETCH(bool, surfaceFirst);
        auto other = std::make_unique<QWidget>();
        auto device = std::make_unique<MediaPlayer>(std::make_unique<MpvBackend>(output));
        device->setDisplay(displayIn(other.get()));
        device->setFileName(clip("red.mpg"));
        device->Open();
        other->setGeometry(QRect(QPoint(400, 0), device->DisplayRect().size()));
        other->show();
        QVERIFY(QTest::qWaitForWindowExposed(other.get()));
        device->Play();
        QTRY_VERIFY(device->Position() > 0);
        if (surfaceFirst) {
            other.reset();
            QTest::qWait(100);
            QCOMPARE(device->Mode(), int(MediaPlayer::mpPlaying));
            device.reset();
        } else {
            device.reset();
            QTest::qWait(100);
            other.reset();
        }
    }
};

QTEST_MAIN(TestMediaDevice)
#include "test_mediadevice.moc"
