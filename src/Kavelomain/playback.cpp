// SPDX-License-Identifier: GPL-3.0-or-later
#include "TForm1.h"
#include "ui_Kavelomain.h"

#include "Errors.h"
#include "PathRules.h"
#include "TForm2.h"
#include "WindowPlace.h"

#include <QFile>

namespace kavelo {

void TForm1::ListBox1DblClick()
{
    if (selectedIndex() < 0)
        return;
    PlayIndex = selectedIndex();
    const MediaPlayer::Action action(MPlay1);
    if (MPlay1.DeviceID() != 0)
        MPlay1.Close();
    PlayFile(fullPath(PlayIndex));
}

bool TForm1::closingVideoEndsMovie() const
{
    return ui->Snd1->isChecked();
}

bool TForm1::videoHidden() const
{
    return ui->Disp1->isChecked();
}

void TForm1::PlayFile(const QByteArray& fullPath)
{
    MPlay1.setFileName(fullPath);
    MPlay1.Open();
    m_lastPosition = -1;
    m_stillPolls = 0;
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

namespace {
// A damaged file can keep the engine waiting for a frame that never comes: ten seconds without a move.
constexpr int stallPolls = 10;
} // namespace

void TForm1::checkStill(int position)
{
    // Only a movie that plays is expected to move: not one paused (a scrub holds it paused), stopped or at its end.
    if (MPlay1.Mode() != MediaPlayer::mpPlaying || position != m_lastPosition) {
        m_lastPosition = position;
        m_stillPolls = 0;
        return;
    }
    if (++m_stillPolls < stallPolls)
        return;
    // Left as a movie that failed to open is: closed, PlayIndex on it, the list stopped there.
    const QString name = QFile::decodeName(splitPath(MPlay1.FileName()).name);
    MPlay1.Close();
    throw EMCIDeviceError(QStringLiteral("%1 は再生を続けられません").arg(name));
}

void TForm1::Timer1Timer()
{
    if (MPlay1.DeviceID() == 0 || PlayIndex < 0 || MPlay1.Mode() == MediaPlayer::mpPaused || !ui->Next1->isChecked())
        return;
    const int position = MPlay1.Position();
    if (position == MPlay1.Length()) {
        if (PlayIndex < PathList->size() - 1) {
            selectEntry(PlayIndex + 1);
            ListBox1DblClick();
        } else if (ui->Rep1->isChecked()) {
            selectEntry(0);
            ListBox1DblClick();
        } else {
            PlayIndex = -1;
        }
        return;
    }
    checkStill(position);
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
