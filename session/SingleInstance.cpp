// One window per user session: the local socket through which a new start hands its word to the running program.
#include "session/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "core/table/ListMatch.h"
#include "core/text/Descriptor.h"
#include "core/text/Escaping.h"
#include "core/text/StandardStreams.h"

namespace {

using Clock = std::chrono::steady_clock;

const QByteArray Answer = QByteArrayLiteral("OK\n");
// Connections waiting to be taken, and taken at a time; beyond it a start finds the queue full and waits for room,
// as long as its HandOverWait allows.
constexpr int Backlog = 16;
// How often a start looks again for the socket of a window that holds the session but does not listen yet.
constexpr std::chrono::milliseconds LookAgain(20);

using StandardStreams::say;

QString shownPath(const QByteArray &path)
{
    return Escaping::shown(QFile::decodeName(path), 120);
}

void sayOff(const QString &why)
{
    say(QStringLiteral("one window per session is off: ") + why);
}

// Letters, digits, dot, dash and underscore of a display's or machine's name; anything else becomes an underscore.
QString fileNamePart(const QString &text)
{
    QString part = text.left(40);
    for (QChar &c : part) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'-' && c != u'_')
            c = u'_';
    }
    return part;
}

// The display this start will open: the same user on the same display is one session.
QString sessionName(const SingleInstance::Display &display)
{
    const QByteArray platform = display.platform.isEmpty() ? qgetenv("QT_QPA_PLATFORM") : display.platform.toUtf8();
    const bool x11Only = platform.startsWith("xcb");
    if (!platform.isEmpty() && !x11Only && !platform.startsWith("wayland"))
        return {};
    // -display names an X display; Qt's Wayland platform takes its display from the environment alone.
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!x11Only && (platform.startsWith("wayland") || (!wayland.isEmpty() && display.name.isEmpty())))
        return QStringLiteral("wayland-") + fileNamePart(wayland.isEmpty() ? QStringLiteral("wayland-0") : wayland);
    // [host]:number[.screen]; ":0", ":0.0" and "unix:0" are the same local display.
    const QString x11 = display.name.isEmpty() ? qEnvironmentVariable("DISPLAY") : display.name;
    const qsizetype colon = x11.lastIndexOf(u':');
    if (colon < 0)
        return {};
    QString host = x11.left(colon);
    if (host == QLatin1String("unix"))
        host.clear();
    const QString number = x11.mid(colon + 1).section(u'.', 0, 0);
    return QStringLiteral("x11-") + (host.isEmpty() ? QString() : fileNamePart(host) + u'-') + fileNamePart(number);
}

// An absolute path from the environment, without trailing slashes (a slash would follow a link at its end).
QByteArray absolutePath(const char *variable)
{
    QByteArray path = qgetenv(variable);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path.startsWith('/') ? path : QByteArray();
}

// Where the session's socket lies: the folder, the socket's name in it, and whether the program makes the folder.
struct Place
{
    QByteArray folder;
    QByteArray name;
    bool ownFolder = false;
};

Place placeOf(const QString &session)
{
    if (session.isEmpty())
        return {};
    const QByteArray runtime = absolutePath("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return {runtime, "kestrava-" + QFile::encodeName(session), false};
    // A neighbour cannot make or take a folder in the user's home. The machine's name is in the socket's, as a
    // home folder may be shared with other machines.
    QByteArray cache = absolutePath("XDG_CACHE_HOME");
    if (cache.isEmpty()) {
        const QByteArray home = absolutePath("HOME");
        if (home.isEmpty())
            return {QByteArray(), QFile::encodeName(session), true};
        cache = (home == "/" ? QByteArray() : home) + "/.cache";
    }
    char machine[256] = {};
    ::gethostname(machine, sizeof machine - 1);
    return {cache + "/kestrava", QFile::encodeName(fileNamePart(QString::fromUtf8(machine)) + u'-' + session), true};
}

sockaddr_un socketAddress(const QByteArray &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof address.sun_path - 1));
    return address;
}

bool isOwnPeer(int socket)
{
    ucred peer = {};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

enum class Asked {
    Answered,
    NoSocket,    // no socket, or nothing listens at it
    Full,        // its queue is full
    Closed,      // the window closed the connection without an answer: it may be ending
    NotAnswered, // nothing, or something else than the answer, until the deadline
    NotOurs,     // the socket is another user's
};

// Sends the line to the window listening at path and waits for its answer, until the deadline in all.
Asked ask(const QByteArray &path, const QByteArray &line, Clock::time_point deadline)
{
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const sockaddr_un address = socketAddress(path);
    if (socket.get() < 0)
        return Asked::NoSocket;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return errno == EAGAIN ? Asked::Full : Asked::NoSocket;
    if (!isOwnPeer(socket.get()))
        return Asked::NotOurs;
    if (::send(socket.get(), line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL) != line.size())
        return Asked::Closed;
    QByteArray answer;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Asked::NotAnswered;
        pollfd readable = {socket.get(), POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left)) <= 0)
            continue;
        char bytes[SingleInstance::MaxMessage + 1];
        const ssize_t size = ::recv(socket.get(), bytes, sizeof bytes, 0);
        if (size < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (size <= 0)
            return answer.isEmpty() ? Asked::Closed : Asked::NotAnswered;
        answer.append(bytes, size);
        if (answer.contains('\n') || answer.size() > SingleInstance::MaxMessage)
            return answer == Answer ? Asked::Answered : Asked::NotAnswered;
    }
}

std::optional<QString> wordOf(const QByteArray &line)
{
    if (line == "SHOW\n")
        return QString();
    if (!line.startsWith("SHOW ") || !line.endsWith('\n'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString word = utf8(line.sliced(5, line.size() - 6));
    if (utf8.hasError() || !ListMatch::isWindowWord(word))
        return std::nullopt;
    return word;
}

} // namespace

// A connection from another start: its descriptor, its bytes so far, and the time it has to send its line.
class SingleInstance::Peer : public QObject
{
public:
    Peer(int fd, QObject *parent) : QObject(parent), fd(fd), notifier(fd, QSocketNotifier::Read)
    {
        timer.setSingleShot(true);
    }
    ~Peer() override { close(); }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    void close()
    {
        if (fd < 0)
            return;
        notifier.setEnabled(false);
        timer.stop();
        ::close(fd);
        fd = -1;
    }

    int fd;
    QSocketNotifier notifier;
    QTimer timer;
    QByteArray received;
};

QString SingleInstance::socketPath(const Display &display)
{
    const Place place = placeOf(sessionName(display));
    return place.folder.isEmpty() ? QString() : QFile::decodeName(place.folder + '/' + place.name);
}

QByteArray SingleInstance::message(const QString &word)
{
    return word.isEmpty() ? QByteArrayLiteral("SHOW\n") : "SHOW " + word.toUtf8() + '\n';
}

SingleInstance::SingleInstance(const Display &display, QObject *parent) : QObject(parent), m_display(display) {}

SingleInstance::~SingleInstance()
{
    close();
}

std::optional<int> SingleInstance::handOver(const QString &word)
{
    if (!openFolder())
        return std::nullopt;
    const QByteArray path = m_folderPath + '/' + m_name;
    const QByteArray line = message(word);
    const Clock::time_point opening = Clock::now() + std::chrono::milliseconds(StartWait);
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(HandOverWait);
    const auto notAnswered = [] {
        say(QStringLiteral("the window already open in this session did not answer"));
        return EXIT_FAILURE;
    };
    for (;;) {
        switch (ask(path, line, deadline)) {
        case Asked::Answered:
            return EXIT_SUCCESS;
        case Asked::NotOurs:
            say(QStringLiteral("%1 is another user's socket").arg(shownPath(path)));
            return EXIT_FAILURE;
        case Asked::NotAnswered:
            return notAnswered();
        case Asked::Closed:
        case Asked::Full:
            break;
        case Asked::NoSocket:
            // Only a program that runs holds the lock: its socket may be missing, but the session stays its own.
            if (const std::optional<bool> held = holdSession(); !held || *held)
                return std::nullopt;
            // It is still opening (it listens from its first frame on): the wait for its answer starts when it
            // listens.
            if (Clock::now() + LookAgain >= opening) {
                say(QStringLiteral("the window of this session was still opening after %1 seconds")
                        .arg(StartWait / 1000));
                return EXIT_FAILURE;
            }
            deadline = Clock::now() + std::chrono::milliseconds(HandOverWait);
            break;
        }
        if (Clock::now() + LookAgain >= deadline)
            return notAnswered();
        std::this_thread::sleep_for(LookAgain);
    }
}

bool SingleInstance::openFolder()
{
    const Place place = placeOf(sessionName(m_display));
    if (place.name.isEmpty())
        return false; // no display: nothing to share
    if (place.folder.isEmpty()) {
        sayOff(QStringLiteral("neither XDG_RUNTIME_DIR nor HOME names a folder for its socket"));
        return false;
    }
    const QByteArray path = place.folder + '/' + place.name;
    if (path.size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
        sayOff(QStringLiteral("%1 is too long a path for a socket").arg(shownPath(path)));
        return false;
    }
    if (place.ownFolder) {
        // Either may be there already; what counts is what is opened below.
        ::mkdir(place.folder.left(place.folder.lastIndexOf('/')).constData(), 0700);
        ::mkdir(place.folder.constData(), 0700);
    }
    // Opened once, not through a link at its end, and checked as opened: every later step goes through this
    // descriptor, or checks against it.
    const int folder = ::open(place.folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        const QString error = QString::fromLocal8Bit(std::strerror(errno));
        struct stat link = {};
        if (::lstat(place.folder.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            sayOff(QStringLiteral("%1 is a symbolic link").arg(shownPath(place.folder)));
        else
            sayOff(QStringLiteral("%1: %2").arg(shownPath(place.folder), error));
        return false;
    }
    struct stat info = {};
    QString refused;
    if (::fstat(folder, &info) != 0 || info.st_uid != ::geteuid())
        refused = QStringLiteral("%1 belongs to another user").arg(shownPath(place.folder));
    else if ((info.st_mode & 077) != 0)
        refused = QStringLiteral("%1 is open to other users (mode %2)")
                      .arg(shownPath(place.folder))
                      .arg(info.st_mode & 0777, 3, 8, QLatin1Char('0'));
    if (!refused.isEmpty()) {
        sayOff(refused);
        ::close(folder);
        return false;
    }
    m_folder = folder;
    m_folderPath = place.folder;
    m_name = place.name;
    return true;
}

std::optional<bool> SingleInstance::holdSession()
{
    if (m_lock < 0) {
        m_lock = ::openat(m_folder, (m_name + ".lock").constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    }
    if (m_lock >= 0 && ::flock(m_lock, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (m_lock >= 0 && errno == EWOULDBLOCK)
        return false;
    sayOff(QStringLiteral("cannot lock %1/%2.lock: %3")
               .arg(shownPath(m_folderPath), shownPath(m_name), QString::fromLocal8Bit(std::strerror(errno))));
    close();
    return std::nullopt;
}

void SingleInstance::listen()
{
    if (m_lock < 0 || m_listener >= 0)
        return;
    const QByteArray path = m_folderPath + '/' + m_name;
    const sockaddr_un address = socketAddress(path);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct stat made = {};
    // The lock is this program's: a socket there is a program's that has ended. The new one is made 0600 (the
    // mode given to the socket before it is bound), and must be found in the folder checked at the start, not in
    // one put at its path since.
    const bool listening = listener >= 0 && ::fchmod(listener, 0600) == 0 &&
                           (::unlinkat(m_folder, m_name.constData(), 0) == 0 || errno == ENOENT) &&
                           ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                           ::fstatat(m_folder, m_name.constData(), &made, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISSOCK(made.st_mode) && made.st_uid == ::geteuid() && ::listen(listener, Backlog) == 0;
    if (!listening) {
        say(QStringLiteral("cannot listen on %1 (%2); other starts open windows of their own")
                .arg(shownPath(path), QString::fromLocal8Bit(std::strerror(errno))));
        if (listener >= 0)
            ::close(listener);
        close();
        return;
    }
    m_listener = listener;
    m_socketDevice = made.st_dev;
    m_socketInode = made.st_ino;
    m_accept = new QSocketNotifier(listener, QSocketNotifier::Read, this);
    connect(m_accept, &QSocketNotifier::activated, this, &SingleInstance::acceptPeers);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SingleInstance::close);
}

bool SingleInstance::isListening() const
{
    return m_listener >= 0;
}

void SingleInstance::close()
{
    for (Peer *peer : m_peers)
        delete peer;
    m_peers.clear();
    if (m_listener >= 0) {
        delete m_accept;
        m_accept = nullptr;
        // Removed only while it is the file this program made: the path is never another window's.
        struct stat now = {};
        if (::fstatat(m_folder, m_name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == m_socketDevice &&
            now.st_ino == m_socketInode)
            ::unlinkat(m_folder, m_name.constData(), 0);
        ::close(m_listener);
        m_listener = -1;
    }
    // The session goes with the lock, after the socket.
    for (int *fd : {&m_lock, &m_folder}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void SingleInstance::acceptPeers()
{
    // A batch at a time: a flood of connections does not keep the event loop from the window.
    for (int i = 0; i < Backlog; ++i) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!isOwnPeer(fd)) {
            ::close(fd);
            continue;
        }
        if (m_peers.size() >= MaxPeers)
            release(m_peers.front());
        auto *peer = new Peer(fd, this);
        m_peers.push_back(peer);
        connect(&peer->notifier, &QSocketNotifier::activated, this, [this, peer] { readPeer(peer); });
        connect(&peer->timer, &QTimer::timeout, this, [this, peer] { release(peer); });
        peer->timer.start(MessageWait);
        // Bytes may have come with the connection.
        readPeer(peer);
    }
}

void SingleInstance::readPeer(Peer *peer)
{
    if (std::find(m_peers.cbegin(), m_peers.cend(), peer) == m_peers.cend())
        return;
    char bytes[MaxMessage + 1];
    const ssize_t size = ::recv(peer->fd, bytes, static_cast<size_t>(MaxMessage + 1 - peer->received.size()), 0);
    if (size < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (size <= 0) {
        release(peer);
        return;
    }
    peer->received.append(bytes, size);
    const qsizetype end = peer->received.indexOf('\n');
    if (end < 0) {
        if (peer->received.size() > MaxMessage)
            release(peer);
        return;
    }
    // Bytes after the line, or a start that has gone (it has said that it got no answer): nothing is done.
    char after = 0;
    const bool more = end + 1 < peer->received.size() || ::recv(peer->fd, &after, 1, MSG_PEEK) >= 0;
    const std::optional<QString> word = more ? std::nullopt : wordOf(peer->received);
    if (word)
        ::send(peer->fd, Answer.constData(), static_cast<size_t>(Answer.size()), MSG_NOSIGNAL);
    release(peer);
    if (word)
        emit requested(*word);
}

void SingleInstance::release(Peer *peer)
{
    m_peers.erase(std::remove(m_peers.begin(), m_peers.end(), peer), m_peers.end());
    peer->close();
    peer->deleteLater();
}
