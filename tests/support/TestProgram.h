// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Parts.h"
#include "RecordingBoxes.h"
#include "ScriptedBackend.h"
#include "TForm1.h"
#include "TForm2.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

namespace kavelo {

// How a test starts the program; what it leaves out is as the program has it.
struct TestSetup {
    std::unique_ptr<ScriptedBackend> engine = std::make_unique<ScriptedBackend>();
    // Left out: kavelo.ini in a folder of the test's own, read and written.
    std::optional<SettingsFiles> settingsFiles = std::nullopt;
    // The poll's timer stopped: the test calls Timer1Timer() itself.
    bool testDrivesPoll = false;
};

// The program's two windows on a scripted engine. Every modal box is
// answered and recorded, from before the settings are read.
struct TestProgram {
    RecordingBoxes boxes;
    QTemporaryDir folder;
    ScriptedBackend* engine;
    TForm1 f1;
    TForm2& f2;

    explicit TestProgram(TestSetup setup = {})
        : engine(setup.engine.get()),
          f1(std::move(setup.engine), setup.settingsFiles.value_or(SettingsFiles::single(folder.filePath(QStringLiteral("kavelo.ini"))))),
          f2(f1.videoWindow())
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
        QByteArrayList paths;
        for (int i = 0; i < f1.playlist()->size(); ++i)
            paths << f1.playlist()->fullPath(i);
        return paths;
    }
    QListView* listBox() const { return part<QListView>(f1, "ListBox1"); }
    // Selects entry i as a click on it does; an index that names no entry leaves none selected.
    void select(int i) const { selectRow(f1, QStringLiteral("ListBox1"), i); }
    // Starts entry i with the video window left hidden and the selection as it was.
    void startHidden(int i)
    {
        QAction* disp1 = part(f1, "Disp1");
        const bool hidden = disp1->isChecked();
        const int selected = f1.selectedIndex();
        disp1->setChecked(true);
        select(i);
        f1.ListBox1DblClick();
        disp1->setChecked(hidden);
        select(selected);
    }
    void showList()
    {
        f1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f1));
    }
};

} // namespace kavelo
