// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestProgram.h"

#include <QtTest>

using namespace kavelo;

namespace {

// Splits a row's space-separated text into entries or commands. Splitting an empty text yields one
// empty item, so empty items are removed: "" gives an empty list, and "Up Up" gives two commands.
QByteArrayList words(const char* text)
{
    QByteArrayList list = QByteArray(text).split(' ');
    list.removeAll(QByteArray());
    return list;
}

} // namespace

// Runs edit commands on a playlist through the form and checks that the core's playlist, the list
// box and the play index still agree afterwards. Each row of edit_data() gives a starting state,
// the commands and the expected state; edit() builds that state in a fresh program, runs the
// commands and compares.
class TestPlaylist : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    // Qt Test pairs this with edit() by its _data suffix and runs edit() once for each row.
    void edit_data()
    {
        QTest::addColumn<QByteArrayList>("entries");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("playIndex");
        QTest::addColumn<QByteArrayList>("commands");
        QTest::addColumn<QByteArrayList>("after");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<int>("playIndexAfter");

        // Streams the values in the order of the addColumn() calls above; a changed order would no
        // longer match the column types or names. An index of -1 means no selection or nothing
        // started.
        const auto row = [](const char* name, const char* entries, int selected, int playIndex, const char* commands,
                             const char* after, int selectedAfter, int playIndexAfter) {
            QTest::newRow(name) << words(entries) << selected << playIndex << words(commands) << words(after)
                                << selectedAfter << playIndexAfter;
        };
        // No edit leaves the list empty with PlayIndex 0: the last delete moves it only from 0 to -1.
        row("empty: delete", "", -1, 1, "Delete", "", -1, 1);
        row("empty: delete all", "", -1, 1, "DelAll", "", -1, -1);
        row("empty: up", "", -1, 1, "Up", "", -1, 1);
        row("empty: down", "", -1, 1, "Down", "", -1, 1);

        row("delete without selection", "M1 M2 M3 M4", -1, 2, "Delete", "M1 M2 M3 M4", -1, 2);
        // The first Delete clears the selection, so the second finds nothing to delete.
        row("delete twice deletes one", "M1 M2 M3 M4", 1, -1, "Delete Delete", "M1 M3 M4", -1, -1);
        // Deleting the current entry moves the index back by one, here from 2 to 1, and from 0 to
        // -1 in the next row.
        row("delete the playing entry", "M1 M2 M3 M4", 2, 2, "Delete", "M1 M2 M4", -1, 1);
        row("delete the playing first entry", "M1 M2 M3", 0, 0, "Delete", "M2 M3", -1, -1);
        // The index is not shifted for a deletion above it: it stays 2 although only two entries
        // are left.
        row("delete above the playing entry", "M1 M2 M3", 0, 2, "Delete", "M2 M3", -1, 2);
        row("delete below the playing entry", "M1 M2 M3", 2, 0, "Delete", "M1 M2", -1, 0);
        row("delete the only entry", "M1", 0, -1, "Delete", "", -1, -1);
        row("delete one of two equal entries", "M1 M1", 0, -1, "Delete", "M1", -1, -1);
        row("delete with play index past the end", "M1 M2 M3", 2, 3, "Delete", "M1 M2", -1, 3);

        row("delete all", "M1 M2 M3", 1, 2, "DelAll", "", -1, -1);

        row("up without selection", "M1 M2 M3", -1, 1, "Up", "M1 M2 M3", -1, 1);
        row("up from the top", "M1 M2 M3", 0, 0, "Up", "M1 M2 M3", 0, 0);
        row("up the playing entry", "M1 M2 M3 M4", 2, 2, "Up", "M1 M3 M2 M4", 1, 1);
        // The index follows only the entry it points at when that one is moved. Here M4 changes
        // places with M3 and the index stays 2, which is now M4.
        row("up the entry below the playing one", "M1 M2 M3 M4", 3, 2, "Up", "M1 M2 M4 M3", 2, 2);
        row("up another entry", "M1 M2 M3 M4", 1, 3, "Up", "M2 M1 M3 M4", 0, 3);
        // The selection moves along with the entry, so a repeated command carries the same one on:
        // M3 goes from 2 to 1 to 0.
        row("up twice", "M1 M2 M3", 2, 2, "Up Up", "M3 M1 M2", 0, 0);

        row("down without selection", "M1 M2 M3", -1, 1, "Down", "M1 M2 M3", -1, 1);
        row("down from the bottom", "M1 M2 M3", 2, 2, "Down", "M1 M2 M3", 2, 2);
        row("down the only entry", "M1", 0, 0, "Down", "M1", 0, 0);
        row("down the playing entry", "M1 M2 M3 M4", 1, 1, "Down", "M1 M3 M2 M4", 2, 2);
        row("down the entry above the playing one", "M1 M2 M3 M4", 1, 2, "Down", "M1 M3 M2 M4", 2, 2);
        row("down twice", "M1 M2 M3", 0, 0, "Down Down", "M2 M3 M1", 2, 2);
    }
    void edit()
    {
        QFETCH(QByteArrayList, entries);
        QFETCH(int, selected);
        QFETCH(int, playIndex);
        QFETCH(QByteArrayList, commands);
        QFETCH(QByteArrayList, after);
        QFETCH(int, selectedAfter);
        QFETCH(int, playIndexAfter);

        TestProgram program;
        TForm1& form = program.f1;
        const MediaInfo movie{QSize(32, 24), 50};
        // PlayIndex past the end as the user gets it: entries above the
        // started one, deleted after the start.
        const qsizetype above = std::max<qsizetype>(playIndex - entries.size() + 1, 0);
        // For three entries and index 3 this adds one extra movie in front; for an empty list and
        // index 1 it adds two.
        for (qsizetype i = 0; i < above; ++i)
            program.addMovie("/X/X.avi", movie);
        // Each entry in its own folder, so a folder part that lost its name shows.
        for (const QByteArray& entry : entries)
            program.addMovie("/" + entry + "/" + entry + ".avi", movie);
        if (playIndex >= 0)
            program.startHidden(playIndex);
        // Row 0 is selected anew each time because a delete drops the selection.
        for (qsizetype i = 0; i < above; ++i) {
            program.select(0);
            form.Delete1Click();
        }
        // Confirms that the setup deletions left the index where the row wants it, before the
        // commands under test run.
        QCOMPARE(program.core.playback().playIndex(), playIndex);
        program.select(selected);

        for (const QByteArray& command : commands) {
            if (command == "Delete")
                form.Delete1Click();
            else if (command == "DelAll")
                form.DelAll1Click();
            else if (command == "Up")
                form.Up1Click();
            else if (command == "Down")
                form.Down1Click();
        }

        QCOMPARE(program.core.playlist().size(), after.size());
        QCOMPARE(program.listBox()->model()->rowCount(), after.size());
        for (int i = 0; i < after.size(); ++i) {
            QCOMPARE(program.core.playlist().name(i), after[i] + ".avi");
            QCOMPARE(program.listBox()->model()->index(i, 0).data().toString(), QString::fromLatin1(after[i] + ".avi"));
            // The path must have moved together with its name.
            QCOMPARE(program.core.playlist().fullPath(i), "/" + after[i] + "/" + after[i] + ".avi");
        }
        QCOMPARE(form.selectedIndex(), selectedAfter);
        QCOMPARE(program.listBox()->selectionModel()->selectedIndexes().size(), selectedAfter < 0 ? 0 : 1);
        QCOMPARE(program.core.playback().playIndex(), playIndexAfter);
        QVERIFY(program.boxes.messages.isEmpty());
    }
};

QTEST_MAIN(TestPlaylist)
#include "test_playlist.moc"
