#include "TForm1.h"

void TForm1::Delete1Click() {}
void TForm1::DelAll1Click() {}
void TForm1::Up1Click() {}
void TForm1::Down1Click() {}
QByteArray TForm1::itemName(int) const { return {}; }
QByteArray TForm1::fullPath(int) const { return {}; }
