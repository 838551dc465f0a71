// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Program.h"
#include "core/Core.h"
#include "widgets/Guarded.h"
#include "Kavelodisp/TForm2.h"
#include "Kavelomain/TForm1.h"
#include "Parts.h"
#include "RecordingBoxes.h"
#include "ScriptedBackend.h"

#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

namespace kavelo {

// How a test starts the program; what it leaves out is as the program has it.
struct TestSetup {
    // Left out: a scripted engine.
    std::unique_ptr<MediaBackend> engine = std::make_unique<ScriptedBackend>();
    // Left out: kavelo.ini in a folder of the test's own, read and written.
    std::optional<SettingsFiles> settingsFiles = std::nullopt;
    // The poll's timer stopped: the test calls Timer1Timer() itself.
    bool testDrivesPoll = false;
};

// The program put together as main does, on a scripted engine unless
// told. Every modal box is answered and recorded, from before the settings
// are read.
struct TestProgram {
    RecordingBoxes boxes;
    QTemporaryDir folder;
    // Null on a real engine.
    ScriptedBackend* engine;
    Program program;
    Core& core;
    TForm1& f1;
    TForm2& f2;

    explicit TestProgram(TestSetup setup = {})
        : engine(dynamic_cast<ScriptedBackend*>(setup.engine.get())),
          program(std::move(setup.engine), setup.settingsFiles.value_or(SettingsFiles::single(folder.filePath(QStringLiteral("kavelo.ini"))))),
          core(program.core()), f1(program.listWindow()), f2(program.videoWindow())
    {
        if (setup.testDrivesPoll)
            part<QTimer>(f1, "Timer1")->stop();
    }

    // Adds path to the list, a movie the engine plays as info says.
    void addMovie(const QByteArray& path, MediaInfo info)
    {
        engine->files.insert(path, info);
        f1.AddFile(path);
    }
    // Every entry's folder part and name, in list order.
    QByteArrayList entries() const
    {
        return core.playlist().fullPaths();
    }
    QListView* listBox() const { return part<QListView>(f1, "ListBox1"); }
    // Selects entry i as a click on it does; an index that names no entry leaves none selected.
    void select(int i) const { selectRow(f1, QStringLiteral("ListBox1"), i); }
    // Starts entry i with the video window left hidden, and Disp1 and the selection as they were.
    void startHidden(int i)
    {
        const bool hidden = core.options()[Option::Disp1];
        const int selected = f1.selectedIndex();
        core.options().set(Option::Disp1, true);
        select(i);
        f1.ListBox1DblClick();
        // Set back unseen: the window would follow the option and show.
        const QSignalBlocker quietOptions(core.options());
        const QSignalBlocker quietItem(part(f1, "Disp1"));
        core.options().set(Option::Disp1, hidden);
        part(f1, "Disp1")->setChecked(hidden);
        select(selected);
    }
    void showList()
    {
        f1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f1));
    }
};

} // namespace kavelo
