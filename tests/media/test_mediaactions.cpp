// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MediaPlayer.h"
#include "ScriptedBackend.h"
#include "system/Errors.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace kavelo;

using namespace std::chrono_literals;

namespace {
constexpr int movieLength = 100;
const QByteArray movie = "/m/a.mpg";
const QByteArray other = "/m/b.avi";

// The device over the scripted engine, one movie open.
struct Device {
    ScriptedBackend* engine = new ScriptedBackend;
    MediaPlayer player;

    explicit Device(MediaBudgets budgets) : player(std::unique_ptr<MediaBackend>(engine), budgets)
    {
        engine->files.insert(movie, MediaInfo{QSize(320, 240), movieLength});
        engine->files.insert(other, MediaInfo{QSize(160, 120), movieLength});
        player.setFileName(movie);
        player.Open();
        engine->calls.clear();
    }

    // The open file playing, paused, stopped or at its end, at position pos.
    void standAt(const QString& state, int pos)
    {
        player.Play();
        engine->pos = pos;
        if (state == "paused")
            player.Pause();
        else if (state == "stopped")
            player.Stop();
        else if (state == "end")
            engine->pos = movieLength;
        engine->calls.clear();
    }

    // The steps of a user action, as the windows give them.
    void give(const QString& step)
    {
        if (step == "Close") {
            player.Close();
        } else if (step == "Open") {
            player.setFileName(other);
            player.Open();
        } else if (step == "Play") {
            player.Play();
        } else if (step == "Pause") {
            player.Pause();
        } else if (step == "Stop") {
            player.Stop();
        } else {
            QVERIFY2(step.startsWith("Seek "), qPrintable(step));
            player.setPosition(step.mid(5).toInt());
        }
    }

    QString failureOf(const QStringList& steps)
    {
        try {
            const MediaPlayer::Action action(player);
            for (const QString& step : steps)
                give(step);
        } catch (const EMCIDeviceError& error) {
            return error.message();
        }
        return {};
    }
};
}

// The media device's commands within one user action, and an engine that
// does not answer in time.
class TestMediaActions : public QObject {
    Q_OBJECT

private slots:
    // Each step of an action may run until its own budget after the action's
    // start, not after the step's own: the engine's calls in it share one start.
    void stepsCountFromTheActionsStart_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArrayList>("calls");
        QTest::newRow("double-click: close and open") << "playing" << QStringList{"Close", "Open", "Play"}
                                                      << QByteArrayList{"unload", "load", "run"};
        QTest::newRow("arrow: pause and seek") << "playing" << QStringList{"Pause", "Seek 31"}
                                               << QByteArrayList{"pause", "seek"};
        QTest::newRow("restart: stop, seek, play") << "playing" << QStringList{"Stop", "Seek 0", "Play"}
                                                   << QByteArrayList{"pause", "seek", "run"};
        QTest::newRow("seek while playing, play") << "playing" << QStringList{"Seek 60", "Play"}
                                                  << QByteArrayList{"pause", "seek", "run"};
        QTest::newRow("play from the end") << "end" << QStringList{"Play"} << QByteArrayList{"seek", "run"};
    }
    void stepsCountFromTheActionsStart()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, steps);
        QFETCH(QByteArrayList, calls);
        const MediaBudgets budgets{.open = 4000ms, .other = 1500ms};
        Device device(budgets);
        device.standAt(state, 30);
        // Each call slower than the clock's grain: a step that started its own
        // clock would get a later deadline.
        for (const QByteArray& call : calls)
            device.engine->takes.insert(call, 20ms);
        QCOMPARE(device.failureOf(steps), QString());

        QCOMPARE(device.engine->calls.size(), calls.size());
        std::optional<qint64> start;
        for (int i = 0; i < calls.size(); ++i) {
            const ScriptedBackend::Call& call = device.engine->calls[i];
            QCOMPARE(call.name, calls[i]);
            const std::chrono::milliseconds budget = call.name == "load" ? budgets.open : budgets.other;
            const qint64 callStart = call.deadline.deadlineNSecs() - std::chrono::nanoseconds(budget).count();
            if (!start)
                start = callStart;
            QCOMPARE(callStart, *start);
        }
    }

    // Commands given outside an action each start a clock of their own.
    void commandsAloneCountFromTheirOwnStart()
    {
        Device device(MediaBudgets{});
        device.standAt("playing", 30);
        device.engine->takes.insert("pause", 20ms);
        device.player.Pause();
        device.player.setPosition(31);
        const auto& calls = device.engine->calls;
        QCOMPARE(calls.size(), 2);
        QVERIFY(calls[1].deadline.deadlineNSecs() - calls[0].deadline.deadlineNSecs() >= 20'000'000);
    }

    // An action begun within another, as Home within a key press, is part of it.
    void anActionWithinAnotherIsPartOfIt()
    {
        Device device(MediaBudgets{});
        device.standAt("playing", 30);
        device.engine->takes.insert("pause", 20ms);
        {
            const MediaPlayer::Action key(device.player);
            device.player.Pause();
            const MediaPlayer::Action home(device.player);
            device.player.setPosition(0);
        }
        const auto& calls = device.engine->calls;
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[1].deadline.deadlineNSecs(), calls[0].deadline.deadlineNSecs());
    }

    // A slow step leaves the next one less: the action as a whole fails at its
    // budget, not at the sum of its steps' budgets.
    void aSlowStepLeavesLessForTheNext_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("slow");
        QTest::addColumn<QByteArray>("stuck");
        QTest::addColumn<int>("budgetMs");
        QTest::newRow("slow close, open stuck") << QStringList{"Close", "Open"} << QByteArray("unload")
                                                << QByteArray("load") << 1200;
        QTest::newRow("slow pause, seek stuck") << QStringList{"Pause", "Seek 31"} << QByteArray("pause")
                                                << QByteArray("seek") << 600;
        QTest::newRow("slow stop, seek stuck") << QStringList{"Stop", "Seek 0"} << QByteArray("pause")
                                               << QByteArray("seek") << 600;
    }
    void aSlowStepLeavesLessForTheNext()
    {
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, slow);
        QFETCH(QByteArray, stuck);
        QFETCH(int, budgetMs);
        Device device(MediaBudgets{.open = 1200ms, .other = 600ms});
        device.standAt("playing", 30);
        device.engine->takes.insert(slow, 400ms);
        device.engine->takes.insert(stuck, 1h);
        QElapsedTimer took;
        took.start();
        QCOMPARE(device.failureOf(steps), device.engine->timeoutText);
        const qint64 elapsed = took.elapsed();
        QVERIFY2(elapsed >= budgetMs - 5, qPrintable(QString::number(elapsed)));
        // Each step on a clock of its own would take 400 ms more.
        QVERIFY2(elapsed < budgetMs + 300, qPrintable(QString::number(elapsed)));
    }

    // A command the engine did not answer in time is reported and leaves
    // the device as it was, or as far as it got.
    void aTimeoutIsReportedAndNotTaken_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QByteArray>("stuck");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("position");
        QTest::newRow("pause") << "playing" << "Pause" << QByteArray("pause") << int(MediaPlayer::mpPlaying) << 30;
        QTest::newRow("resume") << "paused" << "Pause" << QByteArray("run") << int(MediaPlayer::mpPaused) << 30;
        QTest::newRow("stop") << "playing" << "Stop" << QByteArray("pause") << int(MediaPlayer::mpPlaying) << 30;
        QTest::newRow("play") << "stopped" << "Play" << QByteArray("run") << int(MediaPlayer::mpStopped) << 30;
        QTest::newRow("play from the end") << "end" << "Play" << QByteArray("seek") << int(MediaPlayer::mpStopped)
                                           << movieLength;
        QTest::newRow("seek") << "stopped" << "Seek 60" << QByteArray("seek") << int(MediaPlayer::mpStopped) << 30;
        // The pause took; the seek did not.
        QTest::newRow("seek while playing") << "playing" << "Seek 60" << QByteArray("seek")
                                            << int(MediaPlayer::mpStopped) << 30;
        QTest::newRow("pause before a seek") << "playing" << "Seek 60" << QByteArray("pause")
                                             << int(MediaPlayer::mpPlaying) << 30;
    }
    void aTimeoutIsReportedAndNotTaken()
    {
        QFETCH(QString, state);
        QFETCH(QString, step);
        QFETCH(QByteArray, stuck);
        QFETCH(int, mode);
        QFETCH(int, position);
        Device device(MediaBudgets{.open = 200ms, .other = 100ms});
        device.standAt(state, 30);
        int changes = 0;
        device.player.setChangeHandler([&] { ++changes; });
        device.engine->takes.insert(stuck, 1h);
        QCOMPARE(device.failureOf({step}), device.engine->timeoutText);
        QCOMPARE(device.player.Mode(), mode);
        QCOMPARE(device.player.Position(), position);
        QVERIFY(device.player.DeviceID() != 0);
        // Whoever shows the mode looks again.
        QCOMPARE(changes, 1);
    }

    // A listener that fails while a timed-out command tells of it: its own
    // failure is what the caller gets, and the program goes on.
    void aListenersFailurePassesOn_data() { aTimeoutIsReportedAndNotTaken_data(); }
    void aListenersFailurePassesOn()
    {
        QFETCH(QString, state);
        QFETCH(QString, step);
        QFETCH(QByteArray, stuck);
        QFETCH(int, mode);
        Device device(MediaBudgets{.open = 200ms, .other = 100ms});
        device.standAt(state, 30);
        device.player.setChangeHandler([] { throw EMCIDeviceError(QStringLiteral("the listener failed")); });
        device.engine->takes.insert(stuck, 1h);
        QCOMPARE(device.failureOf({step}), QStringLiteral("the listener failed"));
        QCOMPARE(device.player.Mode(), mode);
        device.player.setChangeHandler(nullptr);
    }

    // A file that was not let go of in time is closed all the same; one that
    // did not open in time is not open.
    void closeAndOpenTimeOut_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("stuck");
        QTest::addColumn<QByteArrayList>("loads");
        // The open is not tried: the action has failed.
        QTest::newRow("close") << QStringList{"Close", "Open"} << QByteArray("unload") << QByteArrayList{movie};
        QTest::newRow("open") << QStringList{"Close", "Open"} << QByteArray("load") << QByteArrayList{movie, other};
    }
    void closeAndOpenTimeOut()
    {
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, stuck);
        QFETCH(QByteArrayList, loads);
        Device device(MediaBudgets{.open = 200ms, .other = 100ms});
        device.engine->takes.insert(stuck, 1h);
        QCOMPARE(device.failureOf(steps), device.engine->timeoutText);
        QCOMPARE(device.player.DeviceID(), 0);
        QCOMPARE(device.player.Mode(), int(MediaPlayer::mpNotReady));
        QCOMPARE(device.engine->loads, loads);

        device.engine->takes.clear();
        device.player.Open();
        QCOMPARE(device.player.Length(), movieLength);
    }
};

QTEST_MAIN(TestMediaActions)
#include "test_mediaactions.moc"
