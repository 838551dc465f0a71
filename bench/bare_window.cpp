// SPDX-License-Identifier: GPL-3.0-or-later
// What a start is measured against: a bare Qt Widgets window with a menu bar
// and a list, the list window's shape with nothing behind it.

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char* title : {"ファイル", "編集", "設定"})
        window.menuBar()->addMenu(QString::fromUtf8(title))->addAction(QStringLiteral("…"));
    window.setCentralWidget(new QListWidget);
    window.resize(400, 300);
    window.show();
    return QApplication::exec();
}
