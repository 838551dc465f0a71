// SPDX-License-Identifier: GPL-3.0-or-later
// The program asked for Wayland itself, under Weston's headless back end on a
// session bus of the test's own, driven through MPRIS (Weston takes no input
// there): the close keeps the places read, which Wayland never tells, and
// the title bar Qt draws itself, as under GNOME, follows the caption.
#include "ByteFiles.h"
#include "Clips.h"
#include "PrivateBus.h"
#include "ProgramCopy.h"
#include "Weston.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFontMetrics>
#include <QtTest>

using namespace kavelo;

namespace {

constexpr QSize screen(1280, 720);
constexpr int timeoutMs = 20000;
const QString mprisName = QStringLiteral("org.mpris.MediaPlayer2.kavelo");
const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");

bool striped(QRgb pixel)
{
    const QColor seen(pixel);
    return nearColour(seen, Qt::blue, 64) || nearColour(seen, Qt::red, 64) || nearColour(seen, Qt::green, 64);
}

// The client area of the window that shows a striped clip: the rows with a
// run of its colours, the columns they span; null while none shows.
QRect stripedClient(const QImage& shot)
{
    QRect client;
    for (int y = 0; y < shot.height(); ++y) {
        int first = -1, last = -1, count = 0;
        for (int x = 0; x < shot.width(); ++x) {
            if (striped(shot.pixel(x, y))) {
                first = first < 0 ? x : first;
                last = x;
                ++count;
            }
        }
        // The program's icon in a title bar is no picture.
        if (count >= 32)
            client |= QRect(first, y, last - first + 1, 1);
    }
    return client;
}

// How wide the title that Qt's decoration draws above client is: the ink
// between its icon and its buttons, 0 where there is none. The decoration
// is 3 pixels a side and 30 above; the icon takes 35 pixels at its left, the
// three buttons 77 at its right.
int drawnTitleWidth(const QImage& shot, QRect client)
{
    const QRect bar(client.left() - 3, client.top() - 30, client.width() + 6, 30);
    const int from = bar.left() + 36, to = bar.right() - 78;
    if (bar.top() < 0 || from >= to)
        return 0;
    const int background = qGray(shot.pixel(from, bar.top() + 2));
    int first = -1, last = -1;
    for (int x = from; x <= to; ++x) {
        for (int y = bar.top() + 4; y <= bar.bottom() - 3; ++y) {
            if (std::abs(qGray(shot.pixel(x, y)) - background) > 24) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// How wide text is in the pixels the decoration draws it in: the
// application's font, which is the program's window font, at 14 pixels.
int inkWidth(const QString& text)
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic")});
    font.setPixelSize(14);
    return QFontMetrics(font).tightBoundingRect(text).width();
}

// A call to the player's object, as another program makes it; the reply.
QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(mprisName, mprisPath, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

// Plays the first entry as the desktop's media controls do; true once it plays.
bool play()
{
    // The player is on the bus once the program has started.
    return QTest::qWaitFor([] { return call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Play")).type() == QDBusMessage::ReplyMessage; }, timeoutMs) &&
           QTest::qWaitFor([] {
               const QDBusMessage status = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                                {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus")});
               return status.arguments().value(0).value<QDBusVariant>().variant().toString() == u"Playing";
           }, timeoutMs);
}

// Quits as the desktop's media controls do; true once the program ended well.
bool quit(ProgramCopy& kavelo)
{
    call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
    return kavelo.waitForFinished(timeoutMs) && kavelo.exitStatus() == QProcess::NormalExit && kavelo.exitCode() == 0;
}

QByteArray settingsWith(const QByteArray& places, const QString& movie)
{
    return "[SYSTEM]\n" + places + "Next=1\nRep=0\nSnd=1\nDisp=0\n[FILE]\nNum=1\nF0=" + QFile::encodeName(movie) + '\n';
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<Weston> m_weston;
    // Far longer a path than the caption.
    QTemporaryDir m_clips{QDir::tempPath() + QStringLiteral("/kavelo-a-folder-with-a-long-name-that-no-caption-takes-XXXXXX")};
    // Larger than the screen: Qt 6.4 shows a child window, the picture, only
    // once its window has changed size after it showed, as a fitted one does.
    QString m_clip;

private slots:
    void initTestCase()
    {
        m_bus = std::make_unique<PrivateBus>();
        m_weston = std::make_unique<Weston>(screen, timeoutMs);
        QVERIFY(m_weston->ready());
        m_clip = stripedClip(m_clips, QSize(1920, 1080), 20);
        QVERIFY(!m_clip.isEmpty());
    }
    void cleanupTestCase()
    {
        m_weston.reset();
        m_bus.reset();
    }

    // Wayland ignores the places asked for, and Qt then reports the place
    // asked for last, or the screen's top left: the close writes back the
    // places read, and the sizes as the windows have them.
    void closeKeepsThePlacesRead_data()
    {
        QTest::addColumn<QByteArray>("places");
        // Fitted to the screen, the video window was asked to go to 53,0.
        QTest::newRow("on the screen") << QByteArray("X=123\nY=32\nWidth=400\nHeight=300\nX2=123\nY2=32\n");
        // Asked onto the screen, both windows were elsewhere.
        QTest::newRow("places no screen shows") << QByteArray("X=3000\nY=2000\nWidth=400\nHeight=300\nX2=2800\nY2=1900\n");
    }
    void closeKeepsThePlacesRead()
    {
        QFETCH(QByteArray, places);
        const QByteArray settings = settingsWith(places, m_clip);
        ProgramCopy kavelo;
        QVERIFY(kavelo.start(settings, m_weston->environment(), QStringLiteral("wayland")));
        QVERIFY(play());
        // Once the video window shows: Qt then moves it to the screen's top left.
        QTRY_VERIFY_WITH_TIMEOUT(!stripedClient(m_weston->screenshot()).isNull(), timeoutMs);
        QVERIFY2(quit(kavelo), kavelo.readAllStandardError().constData());
        QCOMPARE(readBytes(kavelo.settingsPath()), settings);
    }

    // The title bar that Qt draws itself shows the caption "<name> [<position>/<length>]"
    // as it changes, not the full path the window opened with.
    void drawnTitleFollowsTheCaption()
    {
        ProgramCopy kavelo;
        QVERIFY(kavelo.start(settingsWith("X=100\nY=100\nWidth=300\nHeight=200\nX2=400\nY2=200\n", m_clip), m_weston->environment(),
                             QStringLiteral("wayland")));
        QVERIFY(play());

        // 20 s at 25 frames a second; the engine's length is within a frame or two of it.
        const QString name = QFileInfo(m_clip).fileName();
        QSet<int> captions;
        for (int length = 498; length <= 501; ++length)
            for (int position = 0; position <= length; ++position)
                captions << inkWidth(QStringLiteral("%1 [%2/%3]").arg(name).arg(position).arg(length));
        const auto isCaption = [&](int width) {
            return std::any_of(captions.begin(), captions.end(), [width](int caption) { return std::abs(caption - width) <= 2; });
        };
        int drawn = 0;
        const auto captionDrawn = [&] {
            const QImage shot = m_weston->screenshot();
            drawn = drawnTitleWidth(shot, stripedClient(shot));
            return isCaption(drawn);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(captionDrawn(),
                                  qPrintable(QStringLiteral("the title drawn is %1 pixels wide; the caption's %2 to %3, the full path's %4")
                                                 .arg(drawn).arg(*std::min_element(captions.begin(), captions.end()))
                                                 .arg(*std::max_element(captions.begin(), captions.end())).arg(inkWidth(m_clip))),
                                  timeoutMs);
        QVERIFY2(quit(kavelo), kavelo.readAllStandardError().constData());
    }
};

QTEST_MAIN(TestWayland)
#include "test_wayland.moc"
