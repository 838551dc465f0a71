// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/Mpris.h"

#include "core/PlaybackController.h"
#include "system/PathRules.h"
#include "widgets/Guarded.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kavelo {

namespace {

// Registration, removal and the hand-built change signal must all name the same object path, so it
// is kept here once.
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// From the device's units to the microseconds MPRIS counts in: at 1000 units a second, 2500 units
// give 2,500,000. The factor 1e6 makes the product a double, so a long movie cannot overflow an
// int.
qint64 microseconds(const MediaPlayer& player, int units)
{
    return std::llround(units * 1e6 / player.UnitsPerSecond());
}

// The way back, rounded to the nearest unit with halves away from zero: at 25 units a second,
// 1,500,000 microseconds are 37.5 units and give 38, and -1,500,000 give -38. A client may send
// any 64-bit number, and converting a double outside int's range is undefined, so the value is
// clamped before the cast.
int units(const MediaPlayer& player, qint64 microseconds)
{
    const double value = std::round(double(microseconds) * player.UnitsPerSecond() / 1e6);
    return int(std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Each opened movie is a track of its own.
QDBusObjectPath trackId(const MediaPlayer& player)
{
    return QDBusObjectPath(QStringLiteral("/io/github/kavelo/Kavelo/track/%1").arg(player.DeviceID()));
}

// The path's bytes as they are, percent-encoded: a file name in any encoding stays that file.
QString fileUri(QByteArray path)
{
    // A file URI needs an absolute path, so a relative one is taken from the current folder as it
    // is at this call.
    if (!path.startsWith('/'))
        path = QFile::encodeName(QDir::currentPath()) + '/' + path;
    return QString::fromLatin1("file://" + path.toPercentEncoding("/"));
}

// The part of MPRIS that concerns the program and not its playback: fixed answers about what it is
// and can do, and two slots that hand over to the window's callbacks. Qt exports the properties
// and public slots under the interface named in the class info.
class MprisRoot final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QStringList SupportedUriSchemes READ uriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ mimeTypes)

public:
    MprisRoot(Mpris& mpris, Mpris::Window window) : QDBusAbstractAdaptor(&mpris), m_window(std::move(window)) {}

    QString identity() const { return QStringLiteral("Kavelo"); }
    QString desktopEntry() const { return QStringLiteral("kavelo"); }
    bool yes() const { return true; }
    bool no() const { return false; }
    QStringList uriSchemes() const { return {QStringLiteral("file")}; }
    QStringList mimeTypes() const
    {
        // AVI goes by several MIME names, and a desktop may use any of them for the same file;
        // MPEG needs just one.
        return {QStringLiteral("video/mpeg"), QStringLiteral("video/x-msvideo"), QStringLiteral("video/avi"),
                QStringLiteral("video/msvideo")};
    }

public slots:
    // As the icon's left click shows the list; a shown list stays.
    void Raise()
    {
        guarded(m_window.raise);
    }
    void Quit()
    {
        guarded(m_window.quit);
    }

private:
    const Mpris::Window m_window;
};

// Playback as MPRIS clients see it. The adaptor keeps no state: each property is read from the
// controller when a client asks or Mpris::refresh() compares, and the slots pass commands on to
// it. The introspection text is written by hand and stands in for what Qt would generate, so a
// property, slot or signal changed here must be changed there too, and in refresh()'s list if it
// signals its changes.
class MprisPlayer final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    // As the interface's own description has it, with which properties signal their changes.
    Q_CLASSINFO("D-Bus Introspection",
                "<interface name='org.mpris.MediaPlayer2.Player'>"
                "<method name='Next'/>"
                "<method name='Previous'/>"
                "<method name='Pause'/>"
                "<method name='PlayPause'/>"
                "<method name='Stop'/>"
                "<method name='Play'/>"
                "<method name='Seek'>"
                "<arg name='Offset' type='x' direction='in'/>"
                "</method>"
                "<method name='SetPosition'>"
                "<arg name='TrackId' type='o' direction='in'/>"
                "<arg name='Position' type='x' direction='in'/>"
                "</method>"
                "<signal name='Seeked'>"
                "<arg name='Position' type='x'/>"
                "</signal>"
                "<property name='PlaybackStatus' type='s' access='read'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='LoopStatus' type='s' access='readwrite'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='Rate' type='d' access='readwrite'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='Metadata' type='a{sv}' access='read'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='Volume' type='d' access='readwrite'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='Position' type='x' access='read'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='false'/>"
                "</property>"
                "<property name='MinimumRate' type='d' access='read'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='MaximumRate' type='d' access='read'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='CanGoNext' type='b' access='read'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='CanGoPrevious' type='b' access='read'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='CanPlay' type='b' access='read'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='CanPause' type='b' access='read'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='CanSeek' type='b' access='read'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='true'/>"
                "</property>"
                "<property name='CanControl' type='b' access='read'>"
                "<annotation name='org.freedesktop.DBus.Property.EmitsChangedSignal' value='false'/>"
                "</property>"
                "</interface>")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ one WRITE setRate)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ isOpen)
    Q_PROPERTY(bool CanSeek READ isOpen)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    MprisPlayer(Mpris& mpris, PlaybackController& playback) : QDBusAbstractAdaptor(&mpris), m_playback(playback)
    {
        // Clients reckon the position onward by themselves between updates, and Position sends no
        // change signal, so each jump has to be announced with the place it reached.
        connect(&m_playback, &PlaybackController::seeked, this, [this] { emit Seeked(position()); });
    }

    QString playbackStatus() const
    {
        // The interface has just these three states, so every mode other than playing and paused
        // is reported as stopped.
        switch (player().Mode()) {
        case MediaPlayer::mpPlaying:
            return QStringLiteral("Playing");
        case MediaPlayer::mpPaused:
            return QStringLiteral("Paused");
        default:
            return QStringLiteral("Stopped");
        }
    }
    QString loopStatus() const { return m_playback.repeats() ? QStringLiteral("Playlist") : QStringLiteral("None"); }
    // Repeating one movie is not a thing the player does; "Track" leaves the option alone.
    void setLoopStatus(const QString& status)
    {
        // The match is exact, so any other word, "playlist" in small letters for instance, is
        // dropped like "Track".
        if (status == QLatin1String("Playlist") || status == QLatin1String("None"))
            guarded([&] { m_playback.setRepeats(status == QLatin1String("Playlist")); });
    }
    // Rate and both of its limits read this one value; a minimum equal to the maximum tells
    // clients that the speed is fixed.
    double one() const { return 1.0; }
    // Movies play at their own speed only.
    void setRate(double) {}
    double volume() const { return player().volume(); }
    // Kept for this run of the program only, not in the settings.
    void setVolume(double volume)
    {
        guarded([&] { m_playback.setVolume(volume); });
    }
    QVariantMap metadata() const
    {
        // With nothing open the map is empty, so no track id is made up that SetPosition could
        // later be given.
        if (!isOpen())
            return {};
        const QByteArray path = player().FileName();
        QVariantMap data{
            {QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(player()))},
            {QStringLiteral("xesam:title"), QFile::decodeName(splitPath(path).name)},
            {QStringLiteral("xesam:url"), fileUri(path)},
        };
        // An unknown length is left out; converted, its marker value would be shown as if it were
        // a real duration.
        if (player().Length() != unknownLength)
            data.insert(QStringLiteral("mpris:length"), microseconds(player(), player().Length()));
        return data;
    }
    // During a scrub this is the target under the pointer and not where the device stands, so a
    // client shows the same place as the video window.
    qlonglong position() const { return microseconds(player(), m_playback.shownPosition()); }
    // Entry 0 is a valid answer and -1 stands for none, hence the comparison with zero.
    bool canGoNext() const { return m_playback.nextEntry() >= 0; }
    bool canGoPrevious() const { return m_playback.previousEntry() >= 0; }
    bool canPlay() const { return m_playback.canPlay(); }
    // Serves both CanPause and CanSeek, which hold exactly while a movie is open.
    bool isOpen() const { return m_playback.isOpen(); }
    bool canControl() const { return true; }

public slots:
    void PlayPause() { perform(Command::PlayPause); }
    void Play() { perform(Command::Play); }
    void Pause() { perform(Command::Pause); }
    void Stop() { perform(Command::Stop); }
    void Next() { perform(Command::Next); }
    void Previous() { perform(Command::Previous); }
    void Seek(qlonglong offset)
    {
        // The offset is signed and counts from where the movie is: at 1000 units a second,
        // -5,000,000 microseconds go back 5000 units. The controller keeps the target within the
        // movie, so no range is tested here.
        guarded([&] { m_playback.seekBy(units(player(), offset)); });
    }
    void SetPosition(const QDBusObjectPath& track, qlonglong place)
    {
        // The track id must be that of the movie open now: a request meant for the one before may
        // arrive after the list has moved on, and would otherwise move the wrong movie. A place
        // out of range is ignored, not clamped: 60,000 units at 1000 a second accept 0 to
        // 60,000,000, both ends included.
        if (!isOpen() || track != trackId(player()) || place < 0 || place > microseconds(player(), player().Length()))
            return;
        guarded([&] { m_playback.seek(units(player(), place)); });
    }

signals:
    void Seeked(qlonglong position);

private:
    using Command = PlaybackController::Command;
    // The six command slots meet here and take the same way into the controller as the media keys.
    void perform(Command command)
    {
        guarded([&] { m_playback.perform(command); });
    }
    const MediaPlayer& player() const { return m_playback.player(); }

    PlaybackController& m_playback;
};

} // namespace

// The order matters: the adaptors must be children of this object before it is registered, as they
// are what ExportAdaptors exports, and the name is taken last, so a client that sees it appear
// finds the object in place. Wherever this stops early, m_serviceName stays empty, and refresh()
// and the destructor then do nothing.
Mpris::Mpris(PlaybackController& playback, Window window)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Both adaptors belong to this object as their parent, which deletes them; no pointer needs to
    // be kept.
    new MprisRoot(*this, std::move(window));
    new MprisPlayer(*this, playback);
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        return;
    const QString name = QStringLiteral("org.mpris.MediaPlayer2.kavelo");
    // A second copy of the program is a player of its own.
    const QString instance = name + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    // The plain name is tried first; if another process owns it, registration fails and the name
    // with the process id is taken, such as org.mpris.MediaPlayer2.kavelo.instance4321.
    for (const QString& candidate : {name, instance}) {
        if (bus.registerService(candidate)) {
            m_serviceName = candidate;
            break;
        }
    }
    // Without a name no client would look for the player, so the object is withdrawn again.
    if (m_serviceName.isEmpty())
        bus.unregisterObject(objectPath);
}

Mpris::~Mpris()
{
    if (m_serviceName.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name goes first, so clients see the player leave before its object disappears.
    bus.unregisterService(m_serviceName);
    bus.unregisterObject(objectPath);
}

// Compares the properties with what was last published and sends the differences in one signal. It
// can be called as often as wanted: without a difference nothing is sent.
void Mpris::refresh()
{
    if (m_serviceName.isEmpty())
        return;
    // Found by its type among the children; a name in m_serviceName implies that the constructor
    // got past making it.
    const auto* player = findChild<MprisPlayer*>();
    QVariantMap changed;
    // Position is absent because it moves all the time and is declared as not signalling. The
    // rates and CanControl are constants and need no comparison.
    for (const char* name : {"PlaybackStatus", "LoopStatus", "Metadata", "CanGoNext", "CanGoPrevious", "CanPlay",
                             "CanPause", "CanSeek", "Volume"}) {
        const QString key = QString::fromLatin1(name);
        const QVariant value = player->property(name);
        // A property not published yet yields an invalid value here and so counts as changed.
        // Later, a pause that alters nothing but PlaybackStatus sends a map with that single
        // entry.
        if (m_published.value(key) != value) {
            m_published.insert(key, value);
            changed.insert(key, value);
        }
    }
    if (changed.isEmpty())
        return;
    // Qt's adaptors do not send PropertiesChanged by themselves, so the standard signal is put
    // together by hand.
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments follow the signal's fixed order: interface, new values, names of invalidated
    // properties. The last list is empty because each changed property travels with its value.
    signal << playerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

} // namespace kavelo

#include "Mpris.moc"
