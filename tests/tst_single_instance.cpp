// One window per session under a real X server: real second starts hand their word to the running window, a
// killed program's socket is taken over, and peers that send junk, too much or nothing change nothing.
#include "about/guanyu.h"
#include "frame/BForm.h"
#include "lookup/FlatButton.h"
#include "lookup/SingleInstance.h"
#include "lookup/WindowRequest.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "LookupFixture.h"
#include "XServer.h"

using namespace LookupFixture;

namespace {

QString binary()
{
    return qEnvironmentVariable("KESTRAVA_BINARY");
}

// Waits for a program while the event loop runs: the window it talks to lives in this process.
bool finishes(QProcess &process)
{
    return QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 20000);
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

// Points the session's socket at a directory of its own for as long as it lives.
class Session
{
public:
    Session() : m_previous(qgetenv("XDG_RUNTIME_DIR")) { qputenv("XDG_RUNTIME_DIR", m_directory.path().toLocal8Bit()); }
    ~Session() { qputenv("XDG_RUNTIME_DIR", m_previous); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

private:
    QTemporaryDir m_directory;
    QByteArray m_previous;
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
        if (server->listen(QString()))
            return nullptr;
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
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(binary(), {});
        QVERIFY(first.waitForStarted());
        const QString path = SingleInstance::socketPath();
        QVERIFY(QTest::qWaitFor(
            [&path] {
                QLocalSocket probe;
                probe.connectToServer(path);
                return probe.waitForConnected(100);
            },
            20000));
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

    // Two real programs: the second hands over and ends, the first goes on. Started at the same moment, with
    // no program running, one of them serves and the other hands over.
    void twoRealProgramsMakeOneWindow()
    {
        m_server.reset();
        const Session own;
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(binary(), {});
        QVERIFY(first.waitForStarted());
        QVERIFY(QTest::qWaitFor([] { return QFileInfo::exists(SingleInstance::socketPath()); }, 20000));
        QCOMPARE(secondStart({QStringLiteral("JNZ")}), 0);
        QCOMPARE(secondStart({}), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(finishes(first));

        const Session another;
        QProcess a;
        QProcess b;
        for (QProcess *process : {&a, &b}) {
            process->setProcessChannelMode(QProcess::ForwardedChannels);
            process->start(binary(), {});
        }
        QVERIFY(a.waitForStarted() && b.waitForStarted());
        QVERIFY(QTest::qWaitFor(
            [&] { return (a.state() == QProcess::NotRunning) != (b.state() == QProcess::NotRunning); }, 20000));
        QTest::qWait(500);
        QProcess &ended = a.state() == QProcess::NotRunning ? a : b;
        QProcess &running = a.state() == QProcess::NotRunning ? b : a;
        QCOMPARE(running.state(), QProcess::Running);
        QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended.exitCode(), 0);
        running.terminate();
        QVERIFY(finishes(running));
    }
};

int main(int argc, char *argv[])
{
    // A window manager, so that minimizing and activating are real.
    return runX11Test<SingleInstanceTest>(argc, argv, true);
}

#include "tst_single_instance.moc"
