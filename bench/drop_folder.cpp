// SPDX-License-Identifier: GPL-3.0-or-later
// Prints how long dropping a folder of 10,000 movie files takes, from the
// drop until the list window has painted the filled list.
#include "app/Program.h"
#include "core/Core.h"
#include "Kavelomain/TForm1.h"
#include "Parts.h"
#include "ScriptedBackend.h"
#include "system/FileSystem.h"
#include "Timing.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace kavelo;

namespace {

constexpr int files = 10000;

// sendEvent delivers each event before it returns, so the data and both events can live on the
// stack. The enter goes first, as in a real drag.
void dropOnto(QWidget* target, const QUrl& url)
{
    QMimeData data;
    data.setUrls({url});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setUpApplication();

    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    // The folder mixes two spellings of the ending: 第0話 Clip.AVI, 第1話 clip.mpg and so on. The
    // files stay empty.
    for (int i = 0; i < files; ++i) {
        const QByteArray name = root + "/第" + QByteArray::number(i) + (i % 2 ? "話 clip.mpg" : "話 Clip.AVI");
        ::close(::open(name.constData(), O_CREAT | O_WRONLY, 0644));
    }

    std::vector<double> listing, drops;
    for (int run = 0; run < 5; ++run) {
        listing.push_back(milliseconds([&] { filesInFolder(root); }));

        // A new Program for each run: the size check below passes only if the list was empty
        // before the drop.
        Program program(std::make_unique<ScriptedBackend>(), settingsFilesFor(QCoreApplication::applicationFilePath()));
        TForm1& form = program.listWindow();
        const PlaylistModel& playlist = program.core().playlist();
        form.resize(400, 600);
        form.show();
        // Handles what showing the window has queued before the clock starts, so that it doesn't
        // count as part of the drop.
        QCoreApplication::processEvents();
        drops.push_back(milliseconds([&] {
            dropOnto(part<QListView>(form, "ListBox1")->viewport(), QUrl::fromLocalFile(dir.path()));
            while (playlist.size() < files)
                QCoreApplication::processEvents();
            // repaint paints before it returns and so falls inside the timed span; update would
            // merely queue the painting.
            form.repaint();
        }));
        if (playlist.size() != files || playlist.fullPath(files - 1).isEmpty())
            return 1;
    }
    std::sort(listing.begin(), listing.end());
    std::sort(drops.begin(), drops.end());
    std::printf("folder of %d movie files, median of %zu runs (best)\n", files, drops.size());
    // With five sorted runs, index 2 is the median and index 0 the best; another number of runs
    // needs another index.
    std::printf("%-40s %8.1f ms (%.1f)\n", "read the folder", listing[2], listing[0]);
    std::printf("%-40s %8.1f ms (%.1f)\n", "drop until the list is painted", drops[2], drops[0]);
    return 0;
}
