// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteFiles.h"
#include "TestProgram.h"

#include <QProcess>
#include <QtTest>

using namespace kavelo;

using Session = TestProgram;

namespace {

// Answers boxes at once; the first error box also runs act, as a user would in its place.
class ClosingBoxes final : public ModalBoxes {
public:
    explicit ClosingBoxes(std::function<void()> act) : m_act(std::move(act)), m_previous(setModalBoxes(this)) {}
    ~ClosingBoxes() override { setModalBoxes(m_previous); }

    QStringList errors;

    void error(const QString& text) override
    {
        errors << text;
        if (errors.size() == 1)
            m_act();
    }
    void message(const QString&) override {}
    std::optional<QByteArray> openFile(QWidget*, const QString&, const QByteArray&) override { return std::nullopt; }

private:
    std::function<void()> m_act;
    ModalBoxes* m_previous;
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void constructedInOrder()
    {
        Session program;
        QCOMPARE(program.core.playback().playIndex(), -1);
        QVERIFY(!program.core.isClosed());
        QVERIFY(program.core.playlist().isEmpty());
        QVERIFY(program.f1.acceptDrops());
        QVERIFY(part<QTimer>(program.f1, "Timer1")->isActive());
        QCOMPARE(part<QTimer>(program.f1, "Timer1")->interval(), 1000);
        QVERIFY(!program.f2.isVisible());
        // The one video window, a window of its own.
        QList<TForm2*> videoWindows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form2 = qobject_cast<TForm2*>(window))
                videoWindows << form2;
        QCOMPARE(videoWindows, QList<TForm2*>{&program.f2});
        QCOMPARE(program.f2.windowTitle(), QStringLiteral("Kavelo Display"));
    }

    // Qt's own options change nothing: the program takes no command line.
    void commandLineIsIgnored()
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(KAVELO_EXECUTABLE),
                      {"-platform", "none-such", "-style", "none-such", "-reverse", "-qwindowtitle", "x"});
        QVERIFY(program.waitForStarted());
        // Taking the platform option, it would end at once for want of that platform.
        QVERIFY2(!program.waitForFinished(2000), program.readAllStandardError().constData());
        program.kill();
        program.waitForFinished();
    }

    void closingTheListWindowEndsTheLoop()
    {
        Session program;
        program.addMovie("/m/a.mpg", MediaInfo{QSize(32, 24), 50});
        program.startHidden(0);
        program.f1.show();

        QTimer::singleShot(0, &program.f1, [&] { program.f1.close(); });
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        deadline.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);

        QVERIFY(!program.f1.isVisible());
        QCOMPARE(program.core.player().DeviceID(), 0);
        QVERIFY(program.engine->loaded.isEmpty());
        QVERIFY(program.core.isClosed());

        // A second request after the completed sequence is harmless.
        QVERIFY(program.f1.close());
    }

    // A close asked for while another close shows its error box, going
    // through there, leaves the window closed, and later requests harmless.
    void closeDuringTheErrorBoxOfAnother_data()
    {
        QTest::addColumn<bool>("asEvent");
        QTest::newRow("close()") << false;
        QTest::newRow("close event") << true;
    }
    void closeDuringTheErrorBoxOfAnother()
    {
        QFETCH(bool, asEvent);
        // A folder that is a file refuses the first write; the first box makes way.
        QTemporaryDir folder;
        const QString plain = folder.filePath(QStringLiteral("plain"));
        writeBytes(plain, "x");
        const QString writable = folder.filePath(QStringLiteral("plain/kavelo.ini"));
        Session program({.settingsFiles = SettingsFiles::single(writable)});
        TForm1& form = program.f1;
        ClosingBoxes boxes([&] {
            QFile::remove(plain);
            if (asEvent) {
                QCloseEvent close;
                QCoreApplication::sendEvent(&form, &close);
            } else {
                form.close();
            }
        });
        form.show();

        form.close();
        QCOMPARE(boxes.errors.size(), 1);
        // Qt runs no close() inside another; a close event sent on goes through.
        QCOMPARE(form.isVisible(), !asEvent);
        QCOMPARE(QFileInfo::exists(writable), asEvent);
        QCOMPARE(!program.core.isClosed(), !asEvent);

        QVERIFY(form.close());
        QVERIFY(program.core.isClosed());
        QVERIFY(QFileInfo::exists(writable));
        QCOMPARE(boxes.errors.size(), 1);
    }

    void closingTheVideoWindowLeavesTheProgramRunning()
    {
        Session program;
        program.f1.show();
        program.f2.show();
        bool stillRunning = false;
        QTimer::singleShot(0, &program.f2, [&] { program.f2.close(); });
        QTimer::singleShot(50, qApp, [&] {
            stillRunning = true;
            QCoreApplication::exit(7);
        });
        QCOMPARE(QCoreApplication::exec(), 7);
        QVERIFY(stillRunning);
        QVERIFY(!program.f2.isVisible());
        QVERIFY(program.f1.isVisible());
        QVERIFY(!program.core.isClosed());
    }

    void failingHandlerInTheLoopShowsTheBoxAndTheLoopGoesOn()
    {
        Session program;
        // The engine knows no such file, so the start fails inside the loop.
        program.f1.AddFile("/m/lost.mpg");
        program.select(0);
        QTimer::singleShot(0, qApp, [&] { guarded([&] { program.f1.ListBox1DblClick(); }); });
        QTimer::singleShot(20, qApp, [] { QCoreApplication::exit(3); });
        QCOMPARE(QCoreApplication::exec(), 3);
        QCOMPARE(program.boxes.errors, QStringList{QStringLiteral("file not found.")});
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
