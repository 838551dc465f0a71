#pragma once

#include "Parts.h"
#include "RecordingBoxes.h"
#include "ScriptedBackend.h"
#include "TForm1.h"
#include "TForm2.h"

#include <QTemporaryDir>
#include <QTest>
#include <optional>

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
    KaveloWindows windows;
    TForm1& f1;
    TForm2& f2;

    explicit TestProgram(TestSetup setup = {})
        : engine(setup.engine.get()),
          windows(std::move(setup.engine), setup.settingsFiles.value_or(SettingsFiles::single(folder.filePath(QStringLiteral("kavelo.ini"))))),
          f1(*windows.form1), f2(*windows.form2)
    {
        if (setup.testDrivesPoll)
            f1.Timer1.stop();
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
        for (int i = 0; i < f1.PathList->size(); ++i)
            paths << f1.fullPath(i);
        return paths;
    }
    QListView* listBox() const { return part<QListView>(f1, "ListBox1"); }
    void showList()
    {
        f1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f1));
    }
};
