#include "MpvBackend.h"
#include "TForm1.h"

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

    KaveloWindows windows(std::make_unique<MpvBackend>());
    windows.form1->show();
    QApplication::exec();
    return 0;
}
