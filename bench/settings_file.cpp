// SPDX-License-Identifier: GPL-3.0-or-later
// Prints how long a settings file with a long playlist takes to read and
// write: the profile file alone, the list window's start and close, the
// write that follows an edit; and how a key held on the list fares while
// those writes run, in the background and, for comparison, on the window's
// own thread.
#include "app/Program.h"
#include "core/Core.h"
#include "core/SettingsFormat.h"
#include "FileEvents.h"
#include "Kavelomain/TForm1.h"
#include "Parts.h"
#include "ScriptedBackend.h"
#include "SessionEnd.h"
#include "system/ProfileFile.h"
#include "Timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kavelo;

namespace {

constexpr int entries = 100000;

QByteArray entryKey(int i)
{
    return 'F' + QByteArray::number(i);
}

QByteArray entryPath(int i)
{
    return "/home/user/動画/シリーズ " + QByteArray::number(i / 100) + "/clip " + QByteArray::number(i) + ".mpg";
}

void report(const char* what, double ms)
{
    std::printf("%-60s %9.1f ms\n", what, ms);
}

// The Down key held on the list for seconds, pressed 30 times a second as a
// keyboard repeats it, with between run every 1.5 s: the gaps between two
// presses handled, longest first.
std::vector<double> holdDown(QListView* list, int seconds, const std::function<void()>& between)
{
    std::vector<double> gaps;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer repeat;
    repeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&repeat, &QTimer::timeout, [&] {
        // Back at the top now and then: the selection stays in the list.
        const Qt::Key key = gaps.size() % 100 == 99 ? Qt::Key_Home : Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        const qint64 now = clock.nsecsElapsed();
        if (last)
            gaps.push_back((now - last) / 1e6);
        last = now;
    });
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, between);
    repeat.start(33);
    other.start(1500);
    // exit, not quit: quit would close the windows.
    QTimer::singleShot(seconds * 1000, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    std::sort(gaps.begin(), gaps.end(), std::greater<>());
    return gaps;
}

void reportHeld(const char* what, const std::vector<double>& gaps, int writes)
{
    std::printf("%-60s longest %6.1f ms, 2nd %6.1f ms, over 50 ms: %zu of %zu, writes: %d\n", what, gaps.at(0), gaps.at(1),
                size_t(std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > 50; })), gaps.size(), writes);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setUpApplication();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("kavelo.ini"));

    report("profile: write a new file, 100,000 entries", milliseconds([&] {
        ProfileFile ini(name);
        ini.writeInteger("FILE", "Num", entries);
        for (int i = 0; i < entries; ++i)
            ini.writeText("FILE", entryKey(i), entryPath(i));
        ini.save();
    }));
    std::printf("%-60s %9.1f MB\n", "file size", QFileInfo(name).size() / 1e6);

    qint64 checksum = 0;
    report("profile: parse and read every entry", milliseconds([&] {
        const ProfileFile ini(name);
        const int count = ini.readInteger("FILE", "Num", 0);
        for (int i = 0; i < count; ++i)
            checksum += ini.readText("FILE", entryKey(i)).size();
    }));

    report("profile: parse, update every entry in place, save", milliseconds([&] {
        ProfileFile ini(name);
        for (int i = 0; i < entries; ++i)
            ini.writeText("FILE", entryKey(i), entryPath(entries - 1 - i));
        ini.save();
    }));

    std::unique_ptr<Program> program;
    report("program: start with the file (FormCreate)", milliseconds([&] {
        program = std::make_unique<Program>(std::make_unique<ScriptedBackend>(), SettingsFiles::single(name));
    }));
    TForm1* form = &program->listWindow();
    const PlaylistModel& playlist = program->core().playlist();
    std::printf("%-60s %9d\n", "entries loaded", playlist.size());
    // As the session's end asks for it: the settings written, nothing else of the close.
    report("program: write the settings at close", milliseconds([&] { askToSaveSession(); }));

    // The write an edit brings, wherever it runs: one entry fewer, then the list as the file holds it.
    Settings settings = readSettingsFile(name);
    settings.playlist.removeLast();
    report("write after an edit: one entry fewer", milliseconds([&] { writeSettingsFile(name, settings, WindowPlaces::addWhereMissing); }));
    report("write after an edit: the list as the file holds it", milliseconds([&] {
        settings.options[0] = !settings.options[0];
        writeSettingsFile(name, settings, WindowPlaces::addWhereMissing);
    }));

    form->show();
    QListView* list = part<QListView>(*form, QStringLiteral("ListBox1"));
    list->setFocus();
    selectRow(*form, QStringLiteral("ListBox1"), 0);
    constexpr int seconds = 10;
    FileEvents quiet(name);
    reportHeld("held Down key, 100,000 entries, nothing written", holdDown(list, seconds, [] {}), quiet.replacements());

    // An edit every 1.5 s, the last entry deleted or put back: each is written in the background.
    const QByteArray lastEntry = playlist.fullPaths().constLast();
    FileEvents background(name);
    const auto held = holdDown(list, seconds, [&] {
        if (playlist.size() == entries) {
            const int selected = form->selectedIndex();
            selectRow(*form, QStringLiteral("ListBox1"), entries - 1);
            form->Delete1Click();
            selectRow(*form, QStringLiteral("ListBox1"), selected);
        } else {
            form->AddFile(lastEntry);
        }
    });
    reportHeld("held Down key, 100,000 entries, written in the background", held, background.replacements());

    // The same writes on the window's own thread, as the close makes them.
    FileEvents foreground(name);
    Settings shorter = readSettingsFile(name);
    Settings longer = shorter;
    shorter.playlist.removeLast();
    bool shorten = true;
    const auto blocked = holdDown(list, seconds, [&] {
        writeSettingsFile(name, shorten ? shorter : longer, WindowPlaces::write);
        shorten = !shorten;
    });
    reportHeld("held Down key, 100,000 entries, written on the window's thread", blocked, foreground.replacements());

    return checksum > 0 ? 0 : 1;
}
