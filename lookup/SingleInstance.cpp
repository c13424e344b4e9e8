// One window per user session: the local socket through which a new start hands its word to the running program.
#include "lookup/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/CommandLine.h"

namespace {

constexpr int ConnectWait = 1000; // milliseconds
// The running program answers at once, unless it is stuck; then this start says so and ends.
constexpr int AnswerWait = 3000;
constexpr int LockWait = ConnectWait + AnswerWait + 1000; // past the hand-over of the start that holds it
const QByteArray Answer = QByteArrayLiteral("OK\n");

// Letters, digits, dot, dash and underscore of a display's name; anything else becomes an underscore.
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
QString sessionName()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool x11Only = platform.startsWith("xcb");
    if (!platform.isEmpty() && !x11Only && !platform.startsWith("wayland"))
        return {};
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!x11Only && (!wayland.isEmpty() || platform.startsWith("wayland")))
        return QStringLiteral("wayland-") + fileNamePart(wayland.isEmpty() ? QStringLiteral("wayland-0") : wayland);
    // [host]:number[.screen]; ":0", ":0.0" and "unix:0" are the same local display.
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.lastIndexOf(u':');
    if (colon < 0)
        return {};
    QString host = display.left(colon);
    if (host == QLatin1String("unix"))
        host.clear();
    const QString number = display.mid(colon + 1).section(u'.', 0, 0);
    return QStringLiteral("x11-") + (host.isEmpty() ? QString() : fileNamePart(host) + u'-') + fileNamePart(number);
}

bool isPrivateDirectory(const QByteArray &path, bool followLink)
{
    struct stat info = {};
    const int status = followLink ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info);
    return status == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// A directory that only this user can enter: the runtime directory the session gives, or one of our own.
QByteArray privateDirectory()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateDirectory(runtime, true))
        return runtime;
    const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/kestrava-" + QByteArray::number(::geteuid());
    ::mkdir(own.constData(), 0700); // may exist already: what counts is what it is now
    if (isPrivateDirectory(own, false))
        return own;
    return {};
}

std::optional<QString> wordOf(const QByteArray &line)
{
    if (line == "SHOW\n")
        return QString();
    if (!line.startsWith("SHOW ") || !line.endsWith('\n'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString word = utf8(line.sliced(5, line.size() - 6));
    if (utf8.hasError() || !CommandLine::isWindowWord(word))
        return std::nullopt;
    return word;
}

} // namespace

QString SingleInstance::socketPath()
{
    const QString session = sessionName();
    if (session.isEmpty())
        return {};
    const QByteArray directory = privateDirectory();
    if (directory.isEmpty())
        return {};
    const QByteArray path = directory + "/kestrava-" + QFile::encodeName(session);
    if (path.size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path)))
        return {};
    return QFile::decodeName(path);
}

QByteArray SingleInstance::message(const QString &word)
{
    return word.isEmpty() ? QByteArrayLiteral("SHOW\n") : "SHOW " + word.toUtf8() + '\n';
}

std::optional<int> SingleInstance::handOver(const QString &word)
{
    const QString path = socketPath();
    if (path.isEmpty())
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(ConnectWait)) {
        // A program that is there but does not take the connection is stuck, not gone: its socket stays its own.
        if (socket.error() != QLocalSocket::SocketTimeoutError)
            return std::nullopt;
    } else {
        socket.write(message(word));
        QByteArray answer;
        if (socket.waitForBytesWritten(AnswerWait) || socket.bytesToWrite() == 0) {
            while (!answer.contains('\n') && answer.size() <= MaxMessage && socket.waitForReadyRead(AnswerWait))
                answer += socket.readAll();
        }
        if (answer == Answer)
            return EXIT_SUCCESS;
    }
    std::fputs("kestrava: the window already open in this session did not answer\n", stderr);
    return EXIT_FAILURE;
}

SingleInstance::SingleInstance(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptPeers);
}

SingleInstance::~SingleInstance() = default;

std::optional<int> SingleInstance::listen(const QString &word)
{
    const QString path = socketPath();
    if (path.isEmpty())
        return std::nullopt;
    // Two starts at the same moment: the lock lets one take the socket and the other hand its word over.
    QLockFile lock(path + QLatin1String(".lock"));
    lock.tryLock(LockWait); // a lock that stays taken is waited for, then gone past
    if (const std::optional<int> status = handOver(word))
        return status;
    // No program answers: a socket left there is a killed program's.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        std::fprintf(stderr, "kestrava: %s: %s\n", qPrintable(path), qPrintable(m_server->errorString()));
        return std::nullopt;
    }
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || (info.st_mode & 077) != 0) {
        std::fprintf(stderr, "kestrava: %s is open to other users; not listening\n", qPrintable(path));
        m_server->close();
    }
    return std::nullopt;
}

bool SingleInstance::isListening() const
{
    return m_server->isListening();
}

void SingleInstance::acceptPeers()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        if (m_peers.size() >= MaxPeers)
            drop(m_peers.front());
        m_peers.push_back(peer);
        // Qt reads no more than this from the system: a longer message is known to be too long.
        peer->setReadBufferSize(MaxMessage + 1);
        auto *timer = new QTimer(peer);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, peer, [this, peer] { drop(peer); });
        timer->start(MessageWait);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readPeer(peer); });
        connect(peer, &QLocalSocket::disconnected, this, [this, peer] { drop(peer); });
        // Bytes may have come with the connection.
        if (peer->bytesAvailable() > 0)
            readPeer(peer);
    }
}

void SingleInstance::readPeer(QLocalSocket *peer)
{
    if (std::find(m_peers.cbegin(), m_peers.cend(), peer) == m_peers.cend())
        return;
    if (peer->bytesAvailable() > MaxMessage) {
        drop(peer);
        return;
    }
    if (!peer->canReadLine())
        return;
    const std::optional<QString> word = wordOf(peer->readLine(MaxMessage + 1));
    if (!word || peer->bytesAvailable() > 0) {
        drop(peer);
        return;
    }
    forget(peer);
    peer->write(Answer);
    peer->flush(); // the start that asked can end while the word is typed
    // The answer goes out with the close; a peer that never reads it holds nothing for long.
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    QTimer::singleShot(MessageWait, peer, &QObject::deleteLater);
    peer->disconnectFromServer();
    emit requested(*word);
}

void SingleInstance::drop(QLocalSocket *peer)
{
    if (std::find(m_peers.cbegin(), m_peers.cend(), peer) == m_peers.cend())
        return;
    forget(peer);
    peer->abort();
    peer->deleteLater();
}

void SingleInstance::forget(QLocalSocket *peer)
{
    m_peers.erase(std::remove(m_peers.begin(), m_peers.end(), peer), m_peers.end());
    peer->disconnect(this);
    if (QTimer *timer = peer->findChild<QTimer *>())
        timer->stop();
}
