// One window per session under a real X server: real second starts hand their word to the running window, a
// killed program's socket is taken over, a stopped or slow window holds no start long and keeps its session,
// refused folders are said, and peers that send junk, too much or nothing change nothing.
#include "about/guanyu.h"
#include "frame/BForm.h"
#include "lookup/FlatButton.h"
#include "lookup/WindowRequest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LookupFixture.h"
#include "XServer.h"
#include "core/table/ListMatch.h"
#include "session/SingleInstance.h"

using namespace LookupFixture;

namespace {

QString binary()
{
    return qEnvironmentVariable("KESTRAVA_BINARY");
}

// Waits for a program while the event loop runs: the window it talks to lives in this process.
bool finishes(QProcess &process, int timeout = 20000)
{
    return QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, timeout);
}

const QByteArray NotAnswered = "kestrava: the window already open in this session did not answer\n";

// The lines a start wrote on stderr that are the program's own (Qt and the libraries below may add theirs).
QByteArray ownLines(QProcess &process)
{
    QByteArray own;
    for (const QByteArray &line : process.readAllStandardError().split('\n')) {
        if (line.startsWith("kestrava: "))
            own += line + '\n';
    }
    return own;
}

bool answers(const QString &path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    return probe.waitForConnected(100);
}

ino_t inode(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// What the window shows: the search text and the two panes.
struct Shown
{
    QString text;
    QString format;
    QString explanation;
    bool operator==(const Shown &) const = default;
};

Shown shown(const frmListSearch &window)
{
    return {window.txtSearch->text(), window.Text2->text(), window.Text1->text()};
}

Shown entry(const QString &key)
{
    const auto [explanation, format] = entryTexts(key);
    return {key, format, explanation};
}

char *toString(const Shown &shown)
{
    return QTest::toString(QStringLiteral("text %1, Text2 \"%2…\"").arg(shown.text, shown.format.left(20)));
}

// Sets environment variables (a null value unsets one) for as long as it lives; real starts inherit them.
class Environment
{
public:
    explicit Environment(const std::vector<std::pair<const char *, QByteArray>> &values)
    {
        for (const auto &[name, value] : values) {
            m_previous.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    ~Environment()
    {
        for (auto it = m_previous.rbegin(); it != m_previous.rend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first);
            else
                qputenv(it->first, it->second);
        }
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

private:
    std::vector<std::pair<const char *, QByteArray>> m_previous;
};

// Points the session's socket at a directory of its own for as long as it lives.
class Session
{
public:
    Session() : m_environment({{"XDG_RUNTIME_DIR", QFile::encodeName(m_directory.path())}}) {}

private:
    QTemporaryDir m_directory;
    Environment m_environment;
};

// A second local user, made for the test when it runs as root and removed afterwards.
class SecondUser
{
public:
    SecondUser()
    {
        if (::geteuid() != 0)
            return;
        m_made = QProcess::execute(QStringLiteral("useradd"),
                                   {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                    QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), Name}) == 0;
        QProcess id;
        id.start(QStringLiteral("id"), {QStringLiteral("-u"), Name});
        id.waitForFinished();
        m_uid = id.readAllStandardOutput().trimmed().toUInt();
        ::chmod(QFile::encodeName(m_programs.path()).constData(), 0755);
        // The program and, beside it, its window.
        const QString module = QStringLiteral("kestrava-window.so");
        if (!QFile::copy(binary(), m_programs.filePath(QStringLiteral("kestrava"))) ||
            !QFile::copy(QFileInfo(binary()).dir().filePath(module), m_programs.filePath(module)))
            m_uid = 0;
    }
    ~SecondUser()
    {
        if (m_made)
            QProcess::execute(QStringLiteral("userdel"), {Name});
    }
    SecondUser(const SecondUser &) = delete;
    SecondUser &operator=(const SecondUser &) = delete;

    bool exists() const { return m_uid != 0; }
    uint uid() const { return m_uid; }
    // Starts the program as this user, in the process's environment: a copy that this user may run.
    void start(QProcess &process, const QStringList &arguments) const
    {
        const QString id = QString::number(m_uid);
        process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid"), id, QStringLiteral("--regid"),
                                                             id, QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                                             m_programs.filePath(QStringLiteral("kestrava"))} +
                                                     arguments);
    }

    static inline const QString Name = QStringLiteral("kestrava-neighbour");

private:
    QTemporaryDir m_programs;
    bool m_made = false;
    uint m_uid = 0;
};

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<SingleInstance> m_server;

    // The program's own wiring: the running window serves the session.
    static std::unique_ptr<SingleInstance> serve()
    {
        auto server = std::make_unique<SingleInstance>();
        if (server->handOver(QString()))
            return nullptr;
        server->listen();
        QObject::connect(server.get(), &SingleInstance::requested,
                         [](const QString &word) { WindowRequest::comeBack(word); });
        return server;
    }

    // A second start of the real program with these arguments; its exit status.
    static int secondStart(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(binary(), arguments);
        if (!process.waitForStarted() || !finishes(process))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The real program as the session's window; true once it takes connections on its socket.
    static bool startWindow(QProcess &window)
    {
        window.setProcessChannelMode(QProcess::ForwardedChannels);
        window.start(binary(), {});
        return window.waitForStarted() && QTest::qWaitFor([] { return answers(SingleInstance::socketPath()); }, 20000);
    }

    // Real starts with these arguments, all at once; they have ended when it returns.
    static std::vector<std::unique_ptr<QProcess>> starts(int count, const QStringList &arguments, int timeout = 20000)
    {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < count; ++i) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->start(binary(), arguments);
        }
        for (const auto &process : processes) {
            if (!finishes(*process, timeout))
                qWarning("a start did not end");
        }
        return processes;
    }

    // A start that finds no session to share: it opens a window of its own and ends once its first frame is shown.
    // The program's lines on stderr, or what went wrong.
    static QByteArray aloneStart(const SecondUser *user = nullptr)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTRAVA_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        if (user)
            user->start(process, {});
        else
            process.start(binary(), {});
        if (!process.waitForStarted() || !finishes(process))
            return "did not end";
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return "status " + QByteArray::number(process.exitCode()) + ": " + process.readAllStandardError();
        return ownLines(process);
    }

    // A hand-over straight through the socket; the answer.
    static QByteArray handOver(const QByteArray &message)
    {
        QLocalSocket peer;
        peer.connectToServer(SingleInstance::socketPath());
        if (!peer.waitForConnected(5000))
            return "not connected";
        peer.write(message);
        peer.flush();
        QByteArray answer;
        const bool ended = QTest::qWaitFor([&] {
            answer += peer.readAll();
            return answer.contains('\n') || peer.state() == QLocalSocket::UnconnectedState;
        });
        if (!ended)
            return "no answer";
        return answer + peer.readAll();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!binary().isEmpty(), "KESTRAVA_BINARY names the program (set by CTest)");
        forms::Runtime::start(*qApp);
        m_session = std::make_unique<Session>();
    }

    void init()
    {
        w = &freshWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        m_server = serve();
        QVERIFY(m_server && m_server->isListening());
    }

    void cleanup()
    {
        m_server.reset();
        if (guanyu::exists())
            guanyu::instance().unload();
    }

    void aSecondStartHandsItsWordOverAndEnds_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("key");
        QTest::newRow("a mnemonic") << "JNZ"
                                    << "JNZ";
        QTest::newRow("lower case, completed as typed") << "jnz"
                                                        << "JNZ";
        QTest::newRow("a beginning, completed as typed") << "loopn"
                                                         << "LOOPNE";
    }

    void aSecondStartHandsItsWordOverAndEnds()
    {
        QFETCH(QString, word);
        QFETCH(QString, key);
        QCOMPARE(secondStart({word}), 0);
        QTRY_COMPARE(shown(*w), entry(key));
        QCOMPARE(w->lstSearch->list(w->lstSearch->listIndex()), key);
    }

    // The first start's word: the window's own activation must not select it away, so the next key goes on from it.
    void aWordGivenAtStartIsTypedAndTheNextKeyGoesOn()
    {
        frmListSearch::instance().unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frmListSearch &window = frmListSearch::instance();
        window.show();
        WindowRequest::typeOnceActive(window, QStringLiteral("loop"));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(window.txtSearch->text(), QStringLiteral("LOOP"));
        QTest::keyClick(window.txtSearch, Qt::Key_N);
        QCOMPARE(window.txtSearch->text(), QStringLiteral("LOOPNE"));
        QCOMPARE(shown(window), entry(QStringLiteral("LOOPNE")));
        w = &window;
    }

    // As typed: Z completes to nothing, so the panes keep the entry they showed.
    void anUnknownWordStaysAsTyped()
    {
        QCOMPARE(secondStart({QStringLiteral("MOV")}), 0);
        QTRY_COMPARE(shown(*w), entry(QStringLiteral("MOV")));
        QCOMPARE(secondStart({QStringLiteral("ZZ")}), 0);
        QTRY_COMPARE(w->txtSearch->text(), QStringLiteral("ZZ"));
        const Shown mov = entry(QStringLiteral("MOV"));
        QCOMPARE(w->Text2->text(), mov.format);
        QCOMPARE(w->Text1->text(), mov.explanation);
        QCOMPARE(w->lstSearch->listIndex(), -1);
    }

    void aMinimizedWindowComesBackActive()
    {
        QCOMPARE(secondStart({QStringLiteral("JE")}), 0);
        QTRY_COMPARE(shown(*w), entry(QStringLiteral("JE")));
        w->setFormWindowState(1);
        QTRY_VERIFY(w->isMinimized());
        QTRY_VERIFY(!w->isActiveWindow());
        QCOMPARE(secondStart({}), 0);
        QTRY_VERIFY(!w->isMinimized());
        QTRY_VERIFY(w->isActiveWindow());
        QCOMPARE(shown(*w), entry(QStringLiteral("JE")));
    }

    void theAboutWindowGivesWayAsAClickWould()
    {
        w->gy->click();
        QTRY_VERIFY(guanyu::exists() && guanyu::instance().isVisible());
        QVERIFY(!w->isVisible());
        QCOMPARE(secondStart({QStringLiteral("IRET")}), 0);
        QTRY_VERIFY(!guanyu::exists());
        QTRY_VERIFY(w->isVisible());
        QTRY_COMPARE(shown(*w), entry(QStringLiteral("IRET")));
    }

    // Whatever the window was doing, the word ends as typed: the completed tail selected, the caret after the
    // letters given, so the next key goes on from them.
    void aHandedOverWordGoesOnWithTheNextKey_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("the window active") << "";
        QTest::newRow("another program in front") << "front";
        QTest::newRow("minimized") << "minimized";
        QTest::newRow("the About window open") << "about";
        QTest::newRow("the About window open after the desktop restored the window") << "restored, about";
    }

    void aHandedOverWordGoesOnWithTheNextKey()
    {
        QFETCH(QString, before);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QProcess front;
        if (before == QLatin1String("front")) {
            front.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-geometry"), QStringLiteral("300x200+0+0"), QStringLiteral("in front")});
            QTRY_VERIFY(!w->isActiveWindow());
        }
        if (before.contains(QLatin1String("minimized")) || before.startsWith(QLatin1String("restored"))) {
            XServer::clickAt(w->BForm1, w->BForm1->findChild<QWidget *>(QStringLiteral("Pmin"))->geometry().center());
            QTRY_VERIFY(w->isMinimized());
        }
        if (before.startsWith(QLatin1String("restored"))) {
            QVERIFY(XServer::xdotool({QStringLiteral("windowactivate"), QString::number(w->winId())}));
            QTRY_VERIFY(!w->isMinimized());
            QTRY_VERIFY(w->isActiveWindow());
        }
        if (before.contains(QLatin1String("about"))) {
            XServer::clickAt(w->gy, w->gy->rect().center());
            QTRY_VERIFY(guanyu::exists() && guanyu::instance().isVisible());
        }

        QCOMPARE(secondStart({QStringLiteral("jn")}), 0);
        QTRY_VERIFY(w->isActiveWindow());
        QTRY_COMPARE(w->txtSearch->text(), QStringLiteral("JNA"));
        QCOMPARE(w->txtSearch->selStart(), 2);
        QCOMPARE(w->txtSearch->selLength(), 1);
        // The next key goes where the X server sends it: to the window once the desktop has given it the focus,
        // which may come after Qt counts the window active.
        QTRY_COMPARE(XServer::output(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed(),
                     QString::number(w->winId()));
        QVERIFY(XServer::keys({QStringLiteral("e")}));
        QTRY_COMPARE(w->txtSearch->text(), QStringLiteral("JNE"));
        QCOMPARE(shown(*w), entry(QStringLiteral("JNE")));
        front.kill();
        front.waitForFinished();
    }

    void theSocketIsTheUsersAlone()
    {
        const QString path = SingleInstance::socketPath();
        QVERIFY(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/'));
        struct stat info = {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_uid, ::geteuid());
        QCOMPARE(info.st_mode & 077, 0u);
    }

    // Each peer is dropped without an answer and changes nothing; a valid hand-over made while it is still
    // connected goes through at once.
    void badPeersAreDroppedAndHoldNothingUp_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closeEarly");
        QTest::newRow("silent") << QByteArray() << false;
        QTest::newRow("oversized") << QByteArray(200, 'A') + '\n' << false;
        QTest::newRow("oversized without a line end") << QByteArray(100000, 'S') << false;
        QTest::newRow("a line of 65 bytes") << "SHOW " + QByteArray(59, 'M') + '\n' << false;
        QTest::newRow("binary") << QByteArray("\x00\xff\x01SHOW MOV\n", 12) << false;
        QTest::newRow("not UTF-8") << QByteArray("SHOW MO\xff\n") << false;
        QTest::newRow("a control character") << QByteArray("SHOW M\x1bV\n") << false;
        QTest::newRow("a word the window does not take") << QByteArray("SHOW 除法\n") << false;
        QTest::newRow("a word too long") << QByteArray("SHOW MOVMOVMOVMOVMOVMOV\n") << false;
        QTest::newRow("two words") << QByteArray("SHOW MOV JNZ\n") << false;
        QTest::newRow("another command") << QByteArray("QUIT\n") << false;
        QTest::newRow("two lines") << QByteArray("SHOW MOV\nSHOW JNZ\n") << false;
        QTest::newRow("closed before the line end") << QByteArray("SHOW MO") << true;
    }

    void badPeersAreDroppedAndHoldNothingUp()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closeEarly);
        QCOMPARE(secondStart({QStringLiteral("XLAT")}), 0);
        QTRY_COMPARE(shown(*w), entry(QStringLiteral("XLAT")));
        const Shown before = shown(*w);

        QLocalSocket bad;
        bad.connectToServer(SingleInstance::socketPath());
        QVERIFY(bad.waitForConnected(5000));
        bad.write(bytes);
        bad.flush();
        if (closeEarly)
            bad.disconnectFromServer();
        QTest::qWait(50);
        QCOMPARE(shown(*w), before);
        QCOMPARE(w->formWindowState(), 0);

        QCOMPARE(handOver("SHOW IN\n"), QByteArray("OK\n"));
        QCOMPARE(shown(*w), entry(QStringLiteral("IN")));

        QTRY_COMPARE(bad.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(bad.readAll(), QByteArray());
        QCOMPARE(shown(*w), entry(QStringLiteral("IN")));
    }

    void manySilentPeersLeaveRoomForARealStart()
    {
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < 3 * SingleInstance::MaxPeers; ++i) {
            silent.push_back(std::make_unique<QLocalSocket>());
            silent.back()->connectToServer(SingleInstance::socketPath());
            QVERIFY(silent.back()->waitForConnected(5000));
        }
        QCOMPARE(secondStart({QStringLiteral("CWD")}), 0);
        QTRY_COMPARE(shown(*w), entry(QStringLiteral("CWD")));
        for (const auto &peer : silent)
            QTRY_COMPARE(peer->state(), QLocalSocket::UnconnectedState);
    }

    // The real program, killed with SIGKILL, leaves its socket behind; the next start takes it over.
    void aKilledProgramsSocketIsTakenOver()
    {
        m_server.reset();
        const Session own;
        QProcess first;
        QVERIFY(startWindow(first));
        const QString path = SingleInstance::socketPath();
        first.kill();
        QVERIFY(first.waitForFinished());
        QVERIFY(QFileInfo::exists(path));
        QLocalSocket probe;
        probe.connectToServer(path);
        QVERIFY(!probe.waitForConnected(1000));

        m_server = serve();
        QVERIFY(m_server && m_server->isListening());
        QCOMPARE(secondStart({QStringLiteral("LAHF")}), 0);
        QTRY_COMPARE(shown(*w), entry(QStringLiteral("LAHF")));
        m_server.reset();
    }

    // Stopped (Ctrl+Z), the window takes no connection, and its queue (16) fills: 60 starts meanwhile each say so and
    // end, none opens a second window or takes the socket. Resumed, the window serves the next start.
    void aStoppedWindowKeepsItsSession()
    {
        m_server.reset();
        const Session own;
        QProcess first;
        QVERIFY(startWindow(first));
        const QString path = SingleInstance::socketPath();
        const ino_t socket = inode(path);
        QCOMPARE(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);
        const auto ended = starts(60, {QStringLiteral("JNZ")}, 60000);
        ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
        for (const auto &start : ended) {
            QCOMPARE(start->state(), QProcess::NotRunning);
            QCOMPARE(start->exitCode(), 1);
            QCOMPARE(ownLines(*start), NotAnswered);
        }
        QCOMPARE(inode(path), socket);
        QCOMPARE(secondStart({QStringLiteral("JNZ")}), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(inode(path), socket);
        first.terminate();
        QVERIFY(finishes(first));
    }

    // A window that answers one byte every 2.9 seconds, never a whole line: the start ends within its bound in
    // all, not per byte, and says so.
    void aSlowAnswerHoldsAStartNoLongerThanTheBound()
    {
        m_server.reset();
        const Session own;
        QLocalServer slow;
        QVERIFY(slow.listen(SingleInstance::socketPath()));
        std::vector<QLocalSocket *> peers;
        connect(&slow, &QLocalServer::newConnection, this, [&] { peers.push_back(slow.nextPendingConnection()); });
        QTimer trickle;
        connect(&trickle, &QTimer::timeout, this, [&peers] {
            for (QLocalSocket *peer : peers)
                peer->write("O");
        });
        trickle.start(2900);
        QElapsedTimer clock;
        clock.start();
        QProcess start;
        start.start(binary(), {QStringLiteral("JNZ")});
        QVERIFY(finishes(start));
        QVERIFY2(clock.elapsed() < SingleInstance::HandOverWait + 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(start.exitCode(), 1);
        QCOMPARE(ownLines(start), NotAnswered);
        QCOMPARE(peers.size(), size_t(1));
    }

    // A window ending, or another program of the user's, may have made a new socket at the path: the window
    // that goes removes only the socket it made.
    void aWindowRemovesOnlyItsOwnSocket()
    {
        const QString path = SingleInstance::socketPath();
        QVERIFY(QFile::remove(path));
        QLocalServer other;
        QVERIFY(other.listen(path));
        m_server.reset();
        QVERIFY(answers(path));
        other.close();

        m_server = serve();
        QVERIFY(m_server && m_server->isListening());
        m_server.reset();
        QVERIFY(!QFileInfo::exists(path));
    }

    // Qt's own -display option names the display the window opens on, before DISPLAY: the session is that one.
    void theDisplayQtIsToldOfChoosesTheSession()
    {
        const QString here = SingleInstance::socketPath();
        const QString display = qEnvironmentVariable("DISPLAY");
        QVERIFY(here.endsWith(QStringLiteral("kestrava-x11-") + display.mid(1)));
        const QString folder = here.left(here.lastIndexOf(u'/') + 1);
        QCOMPARE(SingleInstance::socketPath({QStringLiteral(":7.0"), QString()}), folder + "kestrava-x11-7");
        QCOMPARE(SingleInstance::socketPath({QStringLiteral("unix:7"), QStringLiteral("xcb")}),
                 folder + "kestrava-x11-7");
        QCOMPARE(SingleInstance::socketPath({QString(), QStringLiteral("offscreen")}), QString());
        {
            const Environment wayland(
                {{"WAYLAND_DISPLAY", QByteArray("wayland-3")}, {"QT_QPA_PLATFORM", QByteArray()}});
            QCOMPARE(SingleInstance::socketPath(), folder + "kestrava-wayland-wayland-3");
            QCOMPARE(SingleInstance::socketPath({QString(), QStringLiteral("xcb")}), here);
            QCOMPARE(SingleInstance::socketPath({QStringLiteral(":7"), QString()}), folder + "kestrava-x11-7");
        }
        {
            // The real start: DISPLAY names a display that is not there, -display this one.
            const Environment elsewhere({{"DISPLAY", QByteArray(":999")}});
            QCOMPARE(secondStart({QStringLiteral("-display"), display, QStringLiteral("JNZ")}), 0);
        }
        QTRY_COMPARE(shown(*w), entry(QStringLiteral("JNZ")));
    }

    // Without XDG_RUNTIME_DIR the socket lies in the user's cache folder, which no neighbour can make or take:
    // what another user has put in the temporary folder under the name used before changes nothing.
    void withoutARuntimeFolderTheCacheFolderServes()
    {
        m_server.reset();
        QTemporaryDir cache;
        QTemporaryDir temporary;
        const QString planted = temporary.filePath(QStringLiteral("kestrava-%1").arg(::geteuid()));
        QVERIFY(::mkfifo(QFile::encodeName(planted).constData(), 0600) == 0);
        if (::geteuid() == 0)
            QCOMPARE(::lchown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
        const Environment environment({{"XDG_RUNTIME_DIR", QByteArray()},
                                       {"XDG_CACHE_HOME", QFile::encodeName(cache.path())},
                                       {"TMPDIR", QFile::encodeName(temporary.path())}});
        const QString path = SingleInstance::socketPath();
        QVERIFY2(path.startsWith(cache.filePath(QStringLiteral("kestrava/"))), qPrintable(path));
        m_server = serve();
        QVERIFY(m_server && m_server->isListening());
        struct stat folder = {};
        QCOMPARE(::lstat(QFile::encodeName(cache.filePath(QStringLiteral("kestrava"))).constData(), &folder), 0);
        QCOMPARE(folder.st_mode & 0777, 0700u);
        QProcess start;
        start.start(binary(), {QStringLiteral("XCHG")});
        QVERIFY(finishes(start));
        QCOMPARE(start.exitCode(), 0);
        QCOMPARE(ownLines(start), QByteArray());
        QTRY_COMPARE(shown(*w), entry(QStringLiteral("XCHG")));
        m_server.reset();
    }

    // A folder that is not the user's alone is refused, and the start says once why it runs a window of its own.
    void aRefusedFolderIsSaidOnce_data()
    {
        QTest::addColumn<QByteArray>("runtime"); // XDG_RUNTIME_DIR, in a fresh folder ("@" stands for it)
        QTest::addColumn<QByteArray>("cache");   // XDG_CACHE_HOME where XDG_RUNTIME_DIR is unset
        QTest::addColumn<QByteArray>("said");
        const QByteArray off = "kestrava: one window per session is off: ";
        QTest::newRow("runtime folder open to others")
            << QByteArray("@/open") << QByteArray() << off + "@/open is open to other users (mode 755)\n";
        QTest::newRow("runtime folder through a link")
            << QByteArray("@/link") << QByteArray() << off + "@/link is a symbolic link\n";
        QTest::newRow("runtime folder through a link, with a slash")
            << QByteArray("@/link/") << QByteArray() << off + "@/link is a symbolic link\n";
        QTest::newRow("runtime folder a file")
            << QByteArray("@/file") << QByteArray() << off + "@/file: Not a directory\n";
        QTest::newRow("runtime folder another user's")
            << QByteArray("@/others") << QByteArray() << off + "@/others belongs to another user\n";
        QTest::newRow("cache folder open to others")
            << QByteArray() << QByteArray("@") << off + "@/kestrava is open to other users (mode 777)\n";
        QTest::newRow("no runtime folder, no home")
            << QByteArray() << QByteArray() << off + "neither XDG_RUNTIME_DIR nor HOME names a folder for its socket\n";
    }

    void aRefusedFolderIsSaidOnce()
    {
        QFETCH(QByteArray, runtime);
        QFETCH(QByteArray, cache);
        QFETCH(QByteArray, said);
        QTemporaryDir fresh;
        const QByteArray at = QFile::encodeName(fresh.path());
        const auto place = [&at](const char *name) { return at + '/' + name; };
        QVERIFY(::mkdir(place("open"), 0755) == 0 && ::chmod(place("open"), 0755) == 0);
        QVERIFY(::mkdir(place("own"), 0700) == 0 && ::symlink(place("own"), place("link")) == 0);
        QVERIFY(QFile(QFile::decodeName(place("file"))).open(QIODevice::WriteOnly));
        QVERIFY(::mkdir(place("others"), 0700) == 0);
        if (runtime.contains("others")) {
            if (::geteuid() != 0)
                QSKIP("another user's folder needs root to make it (chown)");
            QCOMPARE(::chown(place("others"), 65534, 65534), 0);
        }
        QVERIFY(::mkdir(place("kestrava"), 0777) == 0 && ::chmod(place("kestrava"), 0777) == 0);
        const Environment environment({{"XDG_RUNTIME_DIR", runtime.isEmpty() ? QByteArray() : runtime.replace('@', at)},
                                       {"XDG_CACHE_HOME", cache.isEmpty() ? QByteArray() : cache.replace('@', at)},
                                       {"HOME", runtime.isEmpty() && cache.isEmpty() ? QByteArray() : at}});
        QCOMPARE(aloneStart(), said.replace('@', at));
    }

    // Another user on the machine: a link of theirs to the user's own folder is refused, and the user's session
    // cannot be reached from their account.
    void anotherUsersLinkAndAccountReachNothing()
    {
        const SecondUser neighbour;
        if (!neighbour.exists())
            QSKIP("needs root, to make a second local user (useradd) and run the program as it (setpriv)");
        QTemporaryDir fresh;
        const QByteArray at = QFile::encodeName(fresh.path());
        QCOMPARE(::chmod(at, 0755), 0);
        // The neighbour's own private folder, and a link to it that this test's user (root), not they, owns.
        QVERIFY(::mkdir(at + "/own", 0700) == 0 && ::chown(at + "/own", neighbour.uid(), neighbour.uid()) == 0);
        QVERIFY(::symlink(at + "/own", at + "/link") == 0);
        {
            const Environment environment({{"XDG_RUNTIME_DIR", at + "/link"}, {"HOME", at + "/own"}});
            QCOMPARE(aloneStart(&neighbour),
                     "kestrava: one window per session is off: " + at + "/link is a symbolic link\n");
        }
        // This user's session, from the neighbour's account: not even the folder opens.
        QCOMPARE(secondStart({QStringLiteral("JNZ")}), 0);
        QTRY_COMPARE(shown(*w), entry(QStringLiteral("JNZ")));
        const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
        QCOMPARE(aloneStart(&neighbour),
                 "kestrava: one window per session is off: " + folder + ": Permission denied\n");
        QCOMPARE(shown(*w), entry(QStringLiteral("JNZ")));
        QVERIFY(m_server->isListening());
    }

    // Two real programs: the second hands over and ends, the first goes on.
    void twoRealProgramsMakeOneWindow()
    {
        m_server.reset();
        const Session own;
        QProcess first;
        QVERIFY(startWindow(first));
        QCOMPARE(secondStart({QStringLiteral("JNZ")}), 0);
        QCOMPARE(secondStart({}), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(finishes(first));
    }

    // A window held back before its first frame (stopped for longer than a start waits for an answer) is still
    // opening: starts meanwhile wait for it and hand their words over once it listens, none is lost.
    void startsWaitForAWindowStillOpening()
    {
        m_server.reset();
        const Session own;
        const QByteArray lock = QFile::encodeName(SingleInstance::socketPath()) + ".lock";
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(binary(), {});
        QVERIFY(first.waitForStarted());
        const auto held = [&lock] {
            const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
            const bool taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            if (fd >= 0)
                ::close(fd);
            return taken;
        };
        QVERIFY(QTest::qWaitFor(held, 20000));
        QCOMPARE(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);
        if (answers(SingleInstance::socketPath())) {
            ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
            QSKIP("the window listened before it could be stopped");
        }
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const QString &word : {QStringLiteral("JNZ"), QStringLiteral("MOV"), QStringLiteral("LOOP")}) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->start(binary(), {word});
        }
        QTest::qWait(SingleInstance::HandOverWait + 2000);
        for (const auto &process : processes)
            QCOMPARE(process->state(), QProcess::Running);
        ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
        for (const auto &process : processes) {
            QVERIFY(finishes(*process));
            QCOMPARE(ownLines(*process), QByteArray());
            QCOMPARE(process->exitCode(), 0);
        }
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(finishes(first));
    }

    // Started at the same moment with no program running, one of them serves and the others hand over their words,
    // also when busy programs keep both cores from the window while it opens.
    void startsAtTheSameMomentMakeOneWindow_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("load");
        QTest::newRow("two") << 2 << 0;
        QTest::newRow("twenty") << 20 << 0;
        QTest::newRow("twenty under load") << 20 << 4;
    }

    void startsAtTheSameMomentMakeOneWindow()
    {
        QFETCH(int, count);
        QFETCH(int, load);
        m_server.reset();
        const Session own;
        std::vector<std::unique_ptr<QProcess>> busy;
        for (int i = 0; i < load; ++i) {
            busy.push_back(std::make_unique<QProcess>());
            busy.back()->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        }
        const auto keys = ListMatch::sortedMnemonics();
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < count; ++i) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->start(binary(), {keys[i % keys.size()]});
        }
        const auto running = [&processes] {
            return std::count_if(processes.cbegin(), processes.cend(),
                                 [](const auto &process) { return process->state() != QProcess::NotRunning; });
        };
        QVERIFY(QTest::qWaitFor([&] { return running() == 1; }, 60000));
        for (auto &process : busy)
            process->kill();
        for (auto &process : busy)
            process->waitForFinished();
        // Each start that ended handed its word over: none was lost.
        for (const auto &process : processes) {
            if (process->state() == QProcess::NotRunning) {
                QCOMPARE(process->exitStatus(), QProcess::NormalExit);
                QCOMPARE(ownLines(*process), QByteArray());
                QCOMPARE(process->exitCode(), 0);
            }
        }
        // The one left is the window of the session: a further start hands over to it.
        QCOMPARE(secondStart({QStringLiteral("JNZ")}), 0);
        QCOMPARE(running(), 1);
        for (const auto &process : processes)
            process->terminate();
        for (const auto &process : processes)
            QVERIFY(finishes(*process));
    }
};

int main(int argc, char *argv[])
{
    // A window manager, so that minimizing and activating are real.
    return runX11Test<SingleInstanceTest>(argc, argv, true);
}

#include "tst_single_instance.moc"
