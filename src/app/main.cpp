#include "Errors.h"
#include "MpvBackend.h"
#include "TForm1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setUpApplication();
    try {
        KaveloWindows windows(std::make_unique<MpvBackend>());
        windows.form1->show();
        QApplication::exec();
    } catch (const Exception& failure) {
        showFailure(failure);
    }
    return 0;
}
