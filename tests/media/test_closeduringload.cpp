// SPDX-License-Identifier: GPL-3.0-or-later
// The real program closed while it loads its engine, which it begins once its
// list window has been painted: it ends well, its list written, and nothing
// of the load outlives it. A failed load is reported before the end.
#include "ByteFiles.h"
#include "ProgramCopy.h"
#include "XServer.h"

#include <QProcess>
#include <QtTest>

using namespace kavelo;

namespace {

constexpr int timeoutMs = 30000;

// Whether process pid has mapped a file whose name starts so: its load has begun.
bool hasMapped(qint64 pid, const QByteArray& name)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains('/' + name);
}

} // namespace

class TestCloseDuringLoad : public QObject {
    Q_OBJECT

    // The X server the program shows its windows on, with one connection all
    // along: an X server with no client left starts over, and refuses
    // connections meanwhile.
    XServer x;

private slots:
    void initTestCase() { QVERIFY(x.connected()); }

    // libmpv itself, and stand-ins slow enough that the close surely comes
    // during their load: one the program takes, one it refuses.
    void endsWell_data()
    {
        QTest::addColumn<QString>("libraryFolder");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("libmpv") << QString() << QByteArray();
        QTest::newRow("slow library") << QStringLiteral(KAVELO_SLOW_LIBMPV) << QByteArray();
        QTest::newRow("slow library without mpv's functions")
            << QStringLiteral(KAVELO_SLOW_BROKEN_LIBMPV) << QByteArray("libmpv.so.2: no mpv_create\n");
    }
    void endsWell()
    {
        QFETCH(QString, libraryFolder);
        QFETCH(QByteArray, logged);
        ProgramCopy kavelo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        if (!libraryFolder.isEmpty())
            environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryFolder);
        QVERIFY(kavelo.start("[FILE]\nNum=1\nF0=/m/a.mpg\n", environment));
        QElapsedTimer waited;
        waited.start();
        while (!hasMapped(kavelo.processId(), "libmpv.so.2") && kavelo.state() == QProcess::Running
               && waited.elapsed() < timeoutMs)
            QThread::usleep(500);
        QVERIFY2(hasMapped(kavelo.processId(), "libmpv.so.2"), kavelo.readAllStandardError().constData());
        const xcb_window_t window = x.shownWindowOf(kavelo.processId(), XServer::Window);
        QVERIFY2(window, kavelo.readAllStandardError().constData());
        x.askToClose(window);

        QVERIFY(kavelo.waitForFinished(timeoutMs));
        const QByteArray errors = kavelo.readAllStandardError();
        QVERIFY2(kavelo.exitStatus() == QProcess::NormalExit && kavelo.exitCode() == 0, errors.constData());
        QVERIFY2(errors.endsWith(logged), errors.constData());
        const QByteArray written = readBytes(kavelo.settingsPath());
        QVERIFY2(written.contains("[SYSTEM]\n") && written.contains("[FILE]\nNum=1\nF0=/m/a.mpg\n"), written.constData());
    }
};

QTEST_GUILESS_MAIN(TestCloseDuringLoad)
#include "test_closeduringload.moc"
