// The program natively on Wayland, under a real compositor: Debian's weston with its headless backend, started and
// stopped by the test in a private runtime directory. The real program shows its first frame there; the window,
// run in this process on the same compositor, shows an entry and takes the title bar's minimize and drag.
// Skipped where Qt's Wayland plugin or weston is not installed.
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "LookupFixture.h"

using namespace LookupFixture;

namespace {

constexpr const char *Socket = "kestrava-test";

// A headless weston on its own socket in a private runtime directory (0700, as Wayland wants it).
class Compositor
{
public:
    Compositor()
    {
        if (!m_runtime.isValid() || QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
            return;
        m_weston.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_weston.setProcessEnvironment(environment);
        // weston 10's headless backend draws with pixman unless told to use GL.
        m_weston.start(QStringLiteral("weston"),
                       {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=%1").arg(Socket),
                        QStringLiteral("--no-config"), QStringLiteral("--use-pixman"), QStringLiteral("--width=1024"),
                        QStringLiteral("--height=768"), QStringLiteral("--idle-time=0"),
                        QStringLiteral("--log=%1/weston.log").arg(m_runtime.path())});
        const QString socket = m_runtime.filePath(QLatin1String(Socket));
        for (int i = 0; i < 200 && m_weston.state() != QProcess::NotRunning && !QFileInfo::exists(socket); ++i)
            m_weston.waitForFinished(50);
        m_running = m_weston.state() == QProcess::Running && QFileInfo::exists(socket);
    }

    ~Compositor()
    {
        if (m_weston.state() == QProcess::NotRunning)
            return;
        m_weston.terminate();
        if (!m_weston.waitForFinished(5000)) {
            m_weston.kill();
            m_weston.waitForFinished();
        }
    }

    Compositor(const Compositor &) = delete;
    Compositor &operator=(const Compositor &) = delete;

    bool isRunning() const { return m_running; }
    QString runtimeDir() const { return m_runtime.path(); }

private:
    QTemporaryDir m_runtime;
    QProcess m_weston;
    bool m_running = false;
};

bool waylandPluginInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty();
}

QString g_skipped; // why there is no compositor to test under, if there is none

} // namespace

class DesktopWaylandTest : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;

private slots:
    void initTestCase()
    {
        if (!g_skipped.isEmpty())
            QSKIP(qPrintable(g_skipped));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        forms::Runtime::start(*qApp);
    }

    void init() { w = &freshWindow(); }

    // The real program, with no X display: asked for Wayland, or left to choose in a Wayland session.
    void realProgramShowsItsFirstFrame_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("QT_QPA_PLATFORM=wayland") << QStringLiteral("wayland");
        QTest::newRow("a Wayland session") << QString();
    }

    void realProgramShowsItsFirstFrame()
    {
        QFETCH(QString, platform);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (platform.isEmpty())
            environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        else
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.insert(QStringLiteral("KESTRAVA_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(qEnvironmentVariable("KESTRAVA_BINARY"), {});
        QVERIFY(program.waitForStarted());
        if (!program.waitForFinished(60000))
            program.kill();
        const QString output = QString::fromUtf8(program.readAll());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(output));
    }

    void typedMnemonicShowsItsEntry()
    {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        type(w->txtSearch, QStringLiteral("JNZ"));
        const auto [explanation, format] = entryTexts(QStringLiteral("JNZ"));
        QVERIFY(!explanation.isEmpty());
        QCOMPARE(w->Text1->text(), explanation);
        QCOMPARE(w->Text2->text(), format);
    }

    // The compositor owns minimizing: the request goes out and the window keeps working. Wayland has no request to
    // bring a minimized window back; that is the taskbar's, so it is not checked here.
    void minimizeButtonMinimizes()
    {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QWidget *minimize = w->findChild<QWidget *>(QStringLiteral("Pmin"));
        QVERIFY(minimize);
        QTest::mouseClick(minimize, Qt::LeftButton, {}, minimize->rect().center());
        QTRY_COMPARE(w->formWindowState(), 1);
        QVERIFY(w->windowHandle()->windowStates() & Qt::WindowMinimized);
    }

    // A drag on the bar hands the move to the compositor (xdg_toplevel.move), which needs the serial of a real
    // press: the headless compositor has no input devices, so the move itself cannot be checked here. What can:
    // the drag ends without harm, and the window stays shown, where the compositor placed it.
    void dragOnTheBarLeavesTheWindowWorking()
    {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QWidget *bar = w->findChild<QWidget *>(QStringLiteral("BForm1"));
        QVERIFY(bar);
        const QPoint from(bar->width() / 3, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, from + QPoint(60, 40));
        QTest::mouseMove(bar, from + QPoint(120, 80));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(120, 80));
        QVERIFY(w->isVisible());
        QCOMPARE(w->formWindowState(), 0);
        type(w->txtSearch, QStringLiteral("MOV"));
        QCOMPARE(w->Text2->text(), entryTexts(QStringLiteral("MOV")).second);
    }
};

int main(int argc, char *argv[])
{
    std::unique_ptr<Compositor> compositor;
    if (!waylandPluginInstalled()) {
        g_skipped = QStringLiteral("Qt's Wayland plugin is not installed (package qt6-wayland)");
    } else {
        compositor = std::make_unique<Compositor>();
        if (!compositor->isRunning())
            g_skipped = QStringLiteral("weston with its headless backend could not be started (package weston)");
    }
    if (g_skipped.isEmpty()) {
        qputenv("XDG_RUNTIME_DIR", compositor->runtimeDir().toLocal8Bit());
        qputenv("WAYLAND_DISPLAY", Socket);
        qputenv("QT_QPA_PLATFORM", "wayland");
        qunsetenv("DISPLAY");
        // The headless compositor has no seat, and Qt's Wayland text-input context fails on a key without one; the
        // plain compose context, as on a desktop without an input method, takes the keys instead.
        qputenv("QT_IM_MODULE", "compose");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    DesktopWaylandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_wayland.moc"
