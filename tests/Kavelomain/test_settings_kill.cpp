// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file when the program is killed: edits made a moment before
// are in it, and a kill in the middle of a write leaves the old file or the
// new one, whole. The program killed is this test's own executable, started
// again as a program that edits its list.
#include "ByteFiles.h"
#include "core/SettingsSaver.h"
#include "FileEvents.h"
#include "TestProgram.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

using namespace kavelo;

namespace {

constexpr char editedProgram[] = "--edited-program";
constexpr int timeoutMs = 60000;

const QByteArray systemSection = "[SYSTEM]\nX=60\nY=70\nWidth=280\nHeight=190\nX2=5\nY2=6\n";

// The program with its settings in fileName, edited as script says. It says
// "edited" once the edits are made, and runs until it is killed.
//   edits: adds two files, deletes one entry, moves another, changes two options
//   churn: deletes the last entry and adds it back, in turn, a write apart
int runEditedProgram(const QString& fileName, const QString& script)
{
    TestProgram program({.settingsFiles = SettingsFiles::single(fileName)});
    QTimer churn;
    if (script == u"edits") {
        program.f1.AddFile("/m/c.mpg");
        program.f1.AddFile("/m/d.mpg");
        program.select(0);
        program.f1.Delete1Click();
        program.select(0);
        program.f1.Down1Click();
        part(program.f1, "Rep1")->toggle();
        part(program.f1, "Disp1")->toggle();
    } else if (script == u"churn") {
        const int last = program.core.playlist().size() - 1;
        const QByteArray lastPath = program.core.playlist().fullPath(last);
        const auto step = [&program, last, lastPath] {
            if (program.core.playlist().size() > last) {
                program.select(last);
                program.f1.Delete1Click();
            } else {
                program.f1.AddFile(lastPath);
            }
        };
        QObject::connect(&churn, &QTimer::timeout, step);
        churn.start(SettingsSaver::delayMs + 100);
        step();
    } else {
        return 2;
    }
    std::puts("edited");
    std::fflush(stdout);
    return QApplication::exec();
}

class EditedProgram {
public:
    EditedProgram(const QString& fileName, const QString& script)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {editedProgram, fileName, script});
    }
    ~EditedProgram() { kill(); }

    bool waitUntilEdited()
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < timeoutMs)
            m_process.waitForReadyRead(100);
        return m_process.readLine() == "edited\n";
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

} // namespace

class TestSettingsKill : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file = m_dir.filePath(QStringLiteral("kavelo.ini"));

private slots:
    void killAfterABurstKeepsEveryEdit()
    {
        writeBytes(m_file, systemSection + "Next=1\nRep=1\nSnd=1\nDisp=0\n[FILE]\nNum=2\nF0=/m/a.mpg\nF1=/m/b.mpg\n");
        EditedProgram program(m_file, QStringLiteral("edits"));
        QVERIFY(program.waitUntilEdited());
        QTest::qWait(3000);
        program.kill();
        QCOMPARE(readBytes(m_file), systemSection + "Next=1\nRep=0\nSnd=1\nDisp=1\n[FILE]\nNum=3\nF0=/m/c.mpg\nF1=/m/b.mpg\nF2=/m/d.mpg\n");
    }

    // Each trial kills the program at a random moment of a write of a
    // 100,000-entry list, which begins when it opens the file to read it; or,
    // should it write into the file itself, the moment it does.
    void killDuringAWriteLeavesAWholeFile()
    {
        QByteArray whole = systemSection + "Next=1\nRep=1\nSnd=1\nDisp=0\n[FILE]\nNum=100000\n";
        for (int i = 0; i < 100000; ++i)
            whole += 'F' + QByteArray::number(i) + "=/home/user/動画/clip " + QByteArray::number(i) + ".mpg\n";
        const QByteArray shorter = QByteArray(whole).replace("Num=100000", "Num=99999");

        // How long a write takes on this machine, from its open to the file replaced: the
        // moments of the kills are taken within it, so that most land in the middle.
        int writeMs = 0;
        {
            writeBytes(m_file, whole);
            EditedProgram program(m_file, QStringLiteral("churn"));
            QVERIFY(program.waitUntilEdited());
            FileEvents file(m_file);
            QVERIFY(file.waitFor(IN_OPEN, timeoutMs));
            QElapsedTimer written;
            written.start();
            QVERIFY(QTest::qWaitFor([&] { return file.replacements() > 0; }, timeoutMs));
            writeMs = int(written.elapsed());
        }

        int killedMidWrite = 0;
        for (int trial = 0; trial < 12; ++trial) {
            writeBytes(m_file, whole);
            EditedProgram program(m_file, QStringLiteral("churn"));
            QVERIFY(program.waitUntilEdited());
            FileEvents file(m_file);
            QVERIFY(file.waitFor(IN_OPEN, timeoutMs));
            // At a random moment of the write, or the moment it writes into the file itself.
            file.waitFor(IN_MODIFY, QRandomGenerator::global()->bounded(std::max(writeMs, 1)));
            program.kill();
            if (file.replacements() == 0)
                ++killedMidWrite;
            const QByteArray left = readBytes(m_file);
            QVERIFY2(left == whole || left == shorter, qPrintable(QStringLiteral("trial %1: %2 bytes").arg(trial).arg(left.size())));
        }
        qInfo("%d of 12 killed in the middle of a write of %d ms", killedMidWrite, writeMs);
        // Else no trial tried what this test is for.
        QVERIFY(killedMidWrite > 0);
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setUpApplication();
    if (argc == 4 && qstrcmp(argv[1], editedProgram) == 0)
        return runEditedProgram(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestSettingsKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_kill.moc"
