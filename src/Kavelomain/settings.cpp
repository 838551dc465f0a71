#include "TForm1.h"

#include "Errors.h"
#include "ProfileFile.h"
#include "TForm2.h"
#include "WindowPlace.h"

#include <QApplication>
#include <QFileInfo>
#include <QSessionManager>

namespace {

const QByteArray optionKeys[] = {"Next", "Rep", "Snd", "Disp"};
const bool optionDefaults[] = {true, true, true, false};

QByteArray entryKey(int i)
{
    return 'F' + QByteArray::number(i);
}

} // namespace

QString TForm1::settingsFileName() const
{
    return settingsFile.isEmpty() ? profileNameFor(QCoreApplication::applicationFilePath()) : settingsFile;
}

void TForm1::readSettings()
{
    const QString name = settingsFileName();
    if (!QFileInfo(name).isFile())
        return;
    const ProfileFile ini(name);

    const int x = ini.readInteger("SYSTEM", "X", 50);
    const int y = ini.readInteger("SYSTEM", "Y", 50);
    const int width = ini.readInteger("SYSTEM", "Width", 250);
    const int height = ini.readInteger("SYSTEM", "Height", 150);
    placeFrame(*this, QPoint(x, y), QSize(width, height));

    DispLeft = ini.readInteger("SYSTEM", "X2", 50);
    DispTop = ini.readInteger("SYSTEM", "Y2", 50);

    const QList<QAction*> options = Opt1->actions();
    for (int i = 0; i < 4; ++i)
        options.at(i)->setChecked(ini.readBool("SYSTEM", optionKeys[i], optionDefaults[i]));

    const int count = ini.readInteger("FILE", "Num", 0);
    for (int i = 0; i < count; ++i)
        AddFile(ini.readText("FILE", entryKey(i)));
}

void TForm1::writeSettings()
{
    ProfileFile ini(settingsFileName());

    const QRect place = frameGeometry();
    ini.writeInteger("SYSTEM", "X", place.x());
    ini.writeInteger("SYSTEM", "Y", place.y());
    ini.writeInteger("SYSTEM", "Width", place.width());
    ini.writeInteger("SYSTEM", "Height", place.height());

    const QPoint videoPlace = Form2 ? Form2->frameGeometry().topLeft() : QPoint(DispLeft, DispTop);
    ini.writeInteger("SYSTEM", "X2", videoPlace.x());
    ini.writeInteger("SYSTEM", "Y2", videoPlace.y());

    const QList<QAction*> options = Opt1->actions();
    for (int i = 0; i < 4; ++i)
        ini.writeBool("SYSTEM", optionKeys[i], options.at(i)->isChecked());

    const int count = PathList->size();
    ini.writeInteger("FILE", "Num", count);
    for (int i = 0; i < count; ++i)
        ini.writeText("FILE", entryKey(i), fullPath(i));

    ini.save();
}

void TForm1::writeSettingsWhenSessionEnds()
{
    // The session may end the program without a close; the playlist and options must not be lost.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (PathList)
            guarded([this] { writeSettings(); });
    });
}
