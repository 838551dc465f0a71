// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm1.h"
#include "ui_Kavelomain.h"

#include "TForm2.h"
#include "WindowPlace.h"

#include <QFile>

namespace kavelo {

void TForm1::ListBox1DblClick()
{
    m_playback->start(selectedIndex());
}

bool TForm1::videoHidden() const
{
    return ui->Disp1->isChecked();
}

void TForm1::PlayFile(const QByteArray& fullPath)
{
    MPlay1.setFileName(fullPath);
    MPlay1.Open();
    const QRect picture = MPlay1.DisplayRect();
    // The picture is drawn 1:1 in device pixels.
    if (!picture.isEmpty())
        resizeClient(*Form2, picture.size());
    Form2->setCaption(QFile::decodeName(fullPath));
    // Without video there is nothing to show: the window would be an empty black area.
    if (videoHidden() || picture.isEmpty())
        Form2->hide();
    else
        showInFront(Form2.get());
    MPlay1.Play();
}

void TForm1::Timer1Timer()
{
    if (m_playback->poll())
        Form2->showProgress(MPlay1.Position(), MPlay1.Length());
}

void TForm1::Disp1Click()
{
    if (MPlay1.DeviceID() == 0)
        return;
    if (videoHidden())
        Form2->hide();
    else
        showInFront(Form2.get());
}

} // namespace kavelo
