#include "TForm1.h"

#include "Errors.h"

void TForm1::bindCommands()
{
    const auto bind = [this](QAction* item, void (TForm1::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    for (QAction* item : {Open1, Open2})
        bind(item, &TForm1::Open1Click);
    for (QAction* item : {Delete1, Delete2})
        bind(item, &TForm1::Delete1Click);
    for (QAction* item : {DelAll1, DelAll2})
        bind(item, &TForm1::DelAll1Click);
    for (QAction* item : {Up1, Up2})
        bind(item, &TForm1::Up1Click);
    for (QAction* item : {Down1, Down2})
        bind(item, &TForm1::Down1Click);
    for (QAction* item : {Hide1, Hide2, HideList1})
        bind(item, &TForm1::Hide1Click);
    bind(DispHide1, &TForm1::DispHide1Click);
    for (QAction* item : {Exit1, Exit2, Exit3})
        bind(item, &TForm1::Exit1Click);

    // The option handlers flip the check mark themselves; Qt has already
    // flipped it by the time triggered arrives, so it is put back first.
    const auto bindOption = [this](QAction* item, void (TForm1::*handler)()) {
        connect(item, &QAction::triggered, this, [this, item, handler](bool checked) {
            item->setChecked(!checked);
            guarded([&] { (this->*handler)(); });
        });
    };
    bindOption(Next1, &TForm1::Next1Click);
    bindOption(Rep1, &TForm1::Rep1Click);
    bindOption(Snd1, &TForm1::Snd1Click);
    bindOption(Disp1, &TForm1::Disp1Click);

    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { guarded([this] { ListBox1DblClick(); }); });
    connect(&Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
}

void TForm1::Hide1Click() {}
void TForm1::DispHide1Click() {}
void TForm1::ListBox1KeyDown(int&, int) {}
