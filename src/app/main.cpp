#include "MpvBackend.h"
#include "TForm1.h"
#include "TForm2.h"

#include <QApplication>
#include <clocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // libmpv refuses to start with any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationDisplayName(QString());
    // Only the list window's close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kavelo.svg")));

    TForm1 form1(std::make_unique<MpvBackend>());
    form1.AfterConstruction();
    TForm2 form2(form1.MPlay1, *form1.Snd1, QPoint(form1.DispLeft, form1.DispTop));
    form1.setVideoWindow(&form2);

    form1.show();
    QApplication::exec();
    return 0;
}
