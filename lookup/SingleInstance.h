// One window per user session: the local socket through which a new start hands its word to the running program.
#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <optional>

class QLocalServer;
class QLocalSocket;

// A start sends one line, "SHOW\n" (come back) or "SHOW WORD\n" (come back and type WORD), and the running
// program answers "OK\n". Anything else is dropped unanswered: more than MaxMessage bytes, no line within
// MessageWait, bytes after the line, a word the window would not take from the command line. Only the same user
// can reach the socket, and all a message can do is type a short word into the search box.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    static constexpr int MaxMessage = 64;
    static constexpr int MessageWait = 500; // milliseconds
    // Peers at a time; a further one closes the oldest.
    static constexpr int MaxPeers = 4;

    // The session's socket: a user's display is a session. It lies in XDG_RUNTIME_DIR, or else in a directory of
    // the user's own under the temporary directory, and is named for the display. Empty where there is no session
    // to share: no display (another Qt platform) or no directory that only this user can enter.
    static QString socketPath();

    // The line a start sends for the word; empty: just come back.
    static QByteArray message(const QString &word);

    // Hands the word to the program running in this session. Returns this start's exit status, or nothing when no
    // program answers on the socket.
    static std::optional<int> handOver(const QString &word);

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the session's socket, also one that a killed program left behind. Returns an exit status when another
    // start took it a moment earlier and has been handed the word; nothing when this program serves the session
    // (or runs alone, where there is no session or the socket cannot be made).
    std::optional<int> listen(const QString &word);
    bool isListening() const;

signals:
    // A valid message: the word to type, empty to only come back.
    void requested(const QString &word);

private:
    void acceptPeers();
    void readPeer(QLocalSocket *peer);
    void drop(QLocalSocket *peer);
    void forget(QLocalSocket *peer);

    QLocalServer *m_server;
    std::deque<QLocalSocket *> m_peers; // oldest first
};
