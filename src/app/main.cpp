// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Program.h"
#include "Kavelomain/TForm1.h"
#include "media/MpvBackend.h"
#include "widgets/Guarded.h"

#include <QApplication>
#include <algorithm>

int main(int argc, char* argv[])
{
    using namespace kavelo;
    // Wayland lets no window place itself; X11 (XWayland) keeps the saved places.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    // The program takes nothing from its command line, Qt's own options
    // (-platform, -style, -reverse, ...) included: Qt sees only the name.
    int nameOnly = std::min(argc, 1);
    QApplication app(nameOnly, argv);
    setUpApplication();
    try {
        // Where the settings live is decided once, for this user, before anything is read.
        Program program(std::make_unique<MpvBackend>(), settingsFilesFor(QCoreApplication::applicationFilePath()));
        program.listWindow().show();
        MpvBackend::loadEngineOnceShown(program.listWindow());
        QApplication::exec();
    } catch (const std::exception& failure) {
        showFailure(failure);
        return 1;
    } catch (...) {
        showFailure(Exception(QString()));
        return 1;
    }
    return 0;
}
