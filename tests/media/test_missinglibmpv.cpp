// SPDX-License-Identifier: GPL-3.0-or-later
#include "Kavelodisp/TForm2.h"
#include "Kavelomain/TForm1.h"
#include "media/MpvBackend.h"
#include "media/MpvLibrary.h"
#include "Parts.h"
#include "RecordingBoxes.h"
#include "TestProgram.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kavelo;

// The program on a machine without libmpv: it starts and shows its list as
// ever, and says why at each open.
class TestMissingLibmpv : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setLibmpvFileName("libkavelo-no-such-engine.so.2"); }

    void startsAndFailsAtEachOpen()
    {
        TestProgram program({std::make_unique<MpvBackend>()});
        QTemporaryDir& folder = program.folder;
        RecordingBoxes& boxes = program.boxes;
        Core& core = program.core;
        TForm1& f1 = program.f1;
        TForm2& f2 = program.f2;
        f1.AddFile(KAVELO_TEST_DATA "/red.mpg");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("libkavelo-no-such-engine\\.so\\.2: cannot open"));
        f1.show();
        MpvBackend::loadEngineOnceShown(f1);
        QVERIFY(QTest::qWaitForWindowExposed(&f1));
        QTest::qWait(200);
        QVERIFY(boxes.errors.isEmpty());

        const QString failure = QStringLiteral("再生ｴﾝｼﾞﾝ libkavelo-no-such-engine.so.2 を読み込めないため開けません.");
        auto* list = part<QListView>(f1, "ListBox1");
        selectRow(f1, "ListBox1", 0);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(boxes.errors, QStringList{failure});
        QCOMPARE(core.player().DeviceID(), 0);
        QVERIFY(!f2.isVisible());
        // Not loaded once, not loaded later: each open says so.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(boxes.errors, QStringList({failure, failure}));
        // The rest of the program goes on: the close writes the list.
        f1.close();
        QVERIFY(QFile(folder.filePath("kavelo.ini")).size() > 0);
    }
};

QTEST_MAIN(TestMissingLibmpv)
#include "test_missinglibmpv.moc"
