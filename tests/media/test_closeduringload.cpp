// SPDX-License-Identifier: GPL-3.0-or-later
// The real program closed while it loads its engine, which it begins once its
// list window has been painted: it ends well, its list written, and nothing
// of the load outlives it. A failed load is reported before the end.
#include "ByteFiles.h"

#include <QProcess>
#include <QtTest>
#include <xcb/xcb.h>

using namespace kavelo;

namespace {

constexpr int timeoutMs = 30000;

// The X server the program shows its windows on.
class XServer {
public:
    XServer() : m_c(xcb_connect(nullptr, nullptr)) { m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }
    ~XServer() { xcb_disconnect(m_c); }
    bool connected() const { return !xcb_connection_has_error(m_c); }

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    // A top-level window of process pid on the screen, 0 while it has none.
    xcb_window_t shownWindowOf(qint64 pid)
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr);
        xcb_window_t found = 0;
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && !found; ++i) {
            const xcb_window_t child = xcb_query_tree_children(tree)[i];
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, child), nullptr);
            if (attributes && !attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                && pidOf(child) == pid)
                found = child;
            free(attributes);
        }
        free(tree);
        return found;
    }

    // WM_DELETE_WINDOW, as a window manager sends it.
    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_c);
    }

private:
    qint64 pidOf(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const qint64 pid = reply && xcb_get_property_value_length(reply) == 4
            ? *static_cast<const quint32*>(xcb_get_property_value(reply))
            : -1;
        free(reply);
        return pid;
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
};

// Whether process pid has mapped a file whose name starts so: its load has begun.
bool hasMapped(qint64 pid, const QByteArray& name)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains('/' + name);
}

} // namespace

class TestCloseDuringLoad : public QObject {
    Q_OBJECT

    // One connection all along: an X server with no client left starts over,
    // and refuses connections meanwhile.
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
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("kavelo"));
        const QString settings = folder.filePath(QStringLiteral("kavelo.ini"));
        QVERIFY(QFile::copy(QStringLiteral(KAVELO_EXECUTABLE), program));
        writeBytes(settings, "[FILE]\nNum=1\nF0=/m/a.mpg\n");

        QProcess kavelo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        if (!libraryFolder.isEmpty())
            environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryFolder);
        kavelo.setProcessEnvironment(environment);
        kavelo.start(program, {});
        QVERIFY(kavelo.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!hasMapped(kavelo.processId(), "libmpv.so.2") && kavelo.state() == QProcess::Running
               && waited.elapsed() < timeoutMs)
            QThread::usleep(500);
        QVERIFY2(hasMapped(kavelo.processId(), "libmpv.so.2"), kavelo.readAllStandardError().constData());
        const xcb_window_t window = x.shownWindowOf(kavelo.processId());
        QVERIFY2(window, kavelo.readAllStandardError().constData());
        x.askToClose(window);

        QVERIFY(kavelo.waitForFinished(timeoutMs));
        const QByteArray errors = kavelo.readAllStandardError();
        QVERIFY2(kavelo.exitStatus() == QProcess::NormalExit && kavelo.exitCode() == 0, errors.constData());
        QVERIFY2(errors.endsWith(logged), errors.constData());
        const QByteArray written = readBytes(settings);
        QVERIFY2(written.contains("[SYSTEM]\n") && written.contains("[FILE]\nNum=1\nF0=/m/a.mpg\n"), written.constData());
    }
};

QTEST_GUILESS_MAIN(TestCloseDuringLoad)
#include "test_closeduringload.moc"
