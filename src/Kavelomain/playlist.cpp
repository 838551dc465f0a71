#include "TForm1.h"

// Entry i is item i of ListBox1, whose display name is kept as bytes in its
// user role, with string i of PathList, its folder part.

QByteArray TForm1::itemName(int i) const
{
    return ListBox1->item(i)->data(Qt::UserRole).toByteArray();
}

QByteArray TForm1::fullPath(int i) const
{
    return PathList->at(i) + itemName(i);
}

int TForm1::selectedIndex() const
{
    const auto selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.constFirst());
}

void TForm1::Delete1Click()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    PathList->removeAt(i);
    delete ListBox1->takeItem(i);
    if (i == PlayIndex)
        PlayIndex = i - 1;
    ListBox1->setCurrentRow(-1);
}

void TForm1::DelAll1Click()
{
    PathList->clear();
    ListBox1->clear();
    PlayIndex = -1;
}

namespace {

// Swaps items i and i + 1, keeping each item object with its entry.
void exchangeItems(QListWidget* list, int i)
{
    QListWidgetItem* lower = list->takeItem(i + 1);
    list->insertItem(i, lower);
}

} // namespace

void TForm1::Up1Click()
{
    const int i = selectedIndex();
    if (i < 1)
        return;
    PathList->swapItemsAt(i, i - 1);
    exchangeItems(ListBox1, i - 1);
    if (i == PlayIndex)
        PlayIndex = i - 1;
    ListBox1->setCurrentRow(i - 1);
}

void TForm1::Down1Click()
{
    const int i = selectedIndex();
    if (i < 0 || i > ListBox1->count() - 2)
        return;
    PathList->swapItemsAt(i, i + 1);
    exchangeItems(ListBox1, i);
    if (i == PlayIndex)
        PlayIndex = i + 1;
    ListBox1->setCurrentRow(i + 1);
}
