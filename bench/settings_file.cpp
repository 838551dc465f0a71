// Prints how long a settings file with a long playlist takes to read and
// write: the profile file alone, and the list window's start and close.
#include "ProfileFile.h"
#include "ScriptedBackend.h"
#include "SessionEnd.h"
#include "TForm1.h"
#include "Timing.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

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
    std::printf("%-52s %9.1f ms\n", what, ms);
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
    std::printf("%-52s %9.1f MB\n", "file size", QFileInfo(name).size() / 1e6);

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

    std::unique_ptr<TForm1> form;
    report("program: start with the file (FormCreate)", milliseconds([&] {
        form = std::make_unique<TForm1>(std::make_unique<ScriptedBackend>(), SettingsFiles::single(name));
    }));
    std::printf("%-52s %9d\n", "entries loaded", form->playlist()->size());
    // As the session's end asks for it: the settings written, nothing else of the close.
    report("program: write the settings at close", milliseconds([&] { askToSaveSession(); }));

    return checksum > 0 ? 0 : 1;
}
