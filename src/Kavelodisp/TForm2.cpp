#include "TForm2.h"

#include "Errors.h"

TForm2::TForm2(MediaPlayer& player, const QAction& snd1, QPoint place)
    : MPlay1(player), Snd1(snd1), m_place(place)
{
    setupUi(this);
    MPlay1.setDisplay(Panel1);
    guarded([this] { FormCreate(); });
}

void TForm2::FormCreate()
{
    move(m_place);
}

void TForm2::FormClose()
{
}
