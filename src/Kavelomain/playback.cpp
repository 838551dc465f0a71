#include "TForm1.h"

void TForm1::ListBox1DblClick() {}
void TForm1::PlayFile(const QByteArray&) {}
void TForm1::Timer1Timer() {}
void TForm1::Next1Click() {}
void TForm1::Rep1Click() {}
void TForm1::Snd1Click() {}
void TForm1::Disp1Click() {}
bool TForm1::option(int) const { return false; }
