#include "TForm1.h"

void TForm1::AddFile(const QByteArray&) {}
void TForm1::AddFolder(const QByteArray&) {}
void TForm1::WMDropFiles(const QByteArrayList&) {}
void TForm1::Open1Click() {}
