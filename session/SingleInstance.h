// One window per user session: the local socket through which a new start hands its word to the running program.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <optional>

class QSocketNotifier;

// A start sends one line, "SHOW\n" (come back) or "SHOW WORD\n" (come back and type WORD), and the running
// program answers "OK\n". Anything else is dropped unanswered: more than MaxMessage bytes, no line within
// MessageWait, bytes after the line, a word the window would not take from the command line. Only the same user
// can reach the socket, and all a message can do is type a short word into the search box.
//
// Whether a window serves the session is decided by a lock that it holds for as long as it runs, never by
// whether its socket takes a connection: a window that is stopped or busy keeps its session, and a start that
// finds it so says it in one line and ends. Only the holder of the lock makes or removes the socket.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    static constexpr int MaxMessage = 64;
    static constexpr int MessageWait = 500; // milliseconds
    // Peers at a time; a further one closes the oldest.
    static constexpr int MaxPeers = 4;
    // The longest a start waits for a window that listens: for room in its queue and for the whole answer.
    static constexpr int HandOverWait = 5000; // milliseconds
    // The longest a start waits for a window that holds the session but does not listen yet, because it is still
    // opening: a crowd of starts on a busy machine can take the window that long to its first frame.
    static constexpr int StartWait = 30000; // milliseconds

    // The display a start opens, as Qt's own options on the command line name it (-display NAME, -platform
    // NAME). Qt takes these before the environment; an empty field means the environment's (DISPLAY,
    // WAYLAND_DISPLAY, QT_QPA_PLATFORM).
    struct Display
    {
        QString name;
        QString platform;
    };

    // The session's socket: a user's display is a session. It lies in XDG_RUNTIME_DIR, or without one in the
    // folder kestrava of the user's cache folder (XDG_CACHE_HOME, or ~/.cache), named there for the machine
    // too, and is named for the display. Empty where there is no session to share: another Qt platform than a
    // display's, or no folder for it. Where it is not a folder of the user's alone, handOver() says so.
    static QString socketPath(const Display &display = {});

    // The line a start sends for the word; empty: just come back.
    static QByteArray message(const QString &word);

    explicit SingleInstance(const Display &display = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands the word to the window of this session, with plain system calls, before any application object
    // exists. Returns this start's exit status: 0 when the window took the word, non-zero, said in one line on
    // stderr, when a window serves the session but did not answer within HandOverWait, or was still opening after
    // StartWait. Nothing when this start
    // is to open the window: it then holds the session until it ends (listen() serves it), or there is no
    // session to share (said in one line where the folder for it was refused).
    std::optional<int> handOver(const QString &word);

    // Serves the session that handOver() left to this program: other starts wait until it listens. Needs the
    // application object; the program calls it once its first frame is shown.
    void listen();
    bool isListening() const;

    // Stops serving: the socket is removed if it is still the one this program made, and the session is let
    // go. Also when the application is about to quit, and on destruction.
    void close();

signals:
    // A valid message: the word to type, empty to only come back.
    void requested(const QString &word);

private:
    class Peer;

    bool openFolder();
    // Takes the session's lock: true when this start now holds it, false when a running program does; nothing
    // when it cannot be taken (said on stderr).
    std::optional<bool> holdSession();
    void acceptPeers();
    void readPeer(Peer *peer);
    void release(Peer *peer);

    Display m_display;
    QByteArray m_folderPath; // where the socket lies; empty: no session to share
    QByteArray m_name;       // the socket's name in it; the lock is m_name + ".lock"
    int m_folder = -1;       // the folder, opened once: everything in it is reached through this
    int m_lock = -1;         // held while this program serves the session, or is about to
    int m_listener = -1;
    unsigned long long m_socketDevice = 0; // the socket file this program made, to remove only that
    unsigned long long m_socketInode = 0;
    QSocketNotifier *m_accept = nullptr;
    std::deque<Peer *> m_peers; // oldest first
};
