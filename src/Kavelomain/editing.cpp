// SPDX-License-Identifier: GPL-3.0-or-later
#include "Kavelomain/TForm1.h"
#include "ui_Kavelomain.h"

#include "core/PlaylistModel.h"

namespace kavelo {

int TForm1::selectedIndex() const
{
    const QModelIndexList selected = ui->ListBox1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void TForm1::selectEntry(int i)
{
    // An i of -1 yields an invalid model index, so ClearAndSelect clears the selection and selects
    // nothing.
    ui->ListBox1->selectionModel()->setCurrentIndex(ui->ListBox1->model()->index(i, 0), QItemSelectionModel::ClearAndSelect);
}

void TForm1::Delete1Click()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    m_playlist.removeAt(i);
    // With nothing selected, another Delete stops at the check above until an entry is chosen.
    selectEntry(-1);
}

void TForm1::DelAll1Click()
{
    m_playlist.clear();
}

void TForm1::Up1Click()
{
    const int i = selectedIndex();
    // Covers both no selection (-1) and the top entry (0).
    if (i < 1)
        return;
    m_playlist.moveToNeighbour(i, i - 1);
    selectEntry(i - 1);
}

void TForm1::Down1Click()
{
    const int i = selectedIndex();
    // With three entries the limit is 1, so the last, 2, stays put.
    if (i < 0 || i > m_playlist.size() - 2)
        return;
    m_playlist.moveToNeighbour(i, i + 1);
    selectEntry(i + 1);
}

} // namespace kavelo
