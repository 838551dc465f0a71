#pragma once

#include "ScriptedBackend.h"
#include "TForm1.h"
#include "TForm2.h"

#include <QTemporaryDir>

// The program's two windows on a scripted engine, with the settings file in
// a folder of the test's own.
struct TestProgram {
    QTemporaryDir folder;
    ScriptedBackend* engine;
    KaveloWindows windows;

    explicit TestProgram(std::unique_ptr<ScriptedBackend> backend = std::make_unique<ScriptedBackend>())
        : engine(backend.get()), windows(std::move(backend), folder.filePath(QStringLiteral("kavelo.ini")))
    {
    }
    TForm1& form1() { return *windows.form1; }
    TForm2& form2() { return *windows.form2; }
};
