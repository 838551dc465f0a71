// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Guarded.h"
#include "widgets/ModalBoxes.h"
#include "RecordingBoxes.h"

#include <QtTest>

using namespace kavelo;

// Checks the text an error box shows, and that an exception thrown in a handler ends in such a box
// instead of reaching the caller. The text is tested from a table, the handlers through guarded().
class TestFrame : public QObject {
    Q_OBJECT

private slots:
    void errorBoxText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("letter") << "no device" << "no device.";
        QTest::newRow("full stop") << "done." << "done.";
        // The last character decides by its code: '-' (0x2D) lies below '.' (0x2E) and gets no
        // stop, while '/' (0x2F) lies above and gets one.
        QTest::newRow("below full stop") << "dash-" << "dash-";
        QTest::newRow("comma") << "a," << "a,";
        QTest::newRow("slash is above") << "a/" << "a/.";
        QTest::newRow("digit") << "code 5" << "code 5.";
        QTest::newRow("japanese") << "原因不明のｴﾗｰ" << "原因不明のｴﾗｰ.";
        QTest::newRow("ideographic stop") << "です。" << "です。.";
        QTest::newRow("non-bmp") << QString::fromUtf8("\U0001F3AC") << QString::fromUtf8("\U0001F3AC.");
    }
    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // The leading :: is needed because the slot of the same name hides the function.
        QCOMPARE(::errorBoxText(message), shown);
    }

    void failingHandlerShowsBoxAndGoesOn()
    {
        RecordingBoxes boxes;
        bool after = false;
        QVERIFY(!guarded([] { throw EMCIDeviceError(QStringLiteral("MCI ﾃﾞﾊﾞｲｽがありません")); }));
        QVERIFY(guarded([&] { after = true; }));
        QVERIFY(after);
        QCOMPARE(boxes.errors, QStringList{QStringLiteral("MCI ﾃﾞﾊﾞｲｽがありません.")});
    }
};

QTEST_MAIN(TestFrame)
#include "test_frame.moc"
