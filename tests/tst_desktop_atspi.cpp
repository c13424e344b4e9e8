// What a screen reader sees and hears of the real program from outside, over AT-SPI: names, roles and descriptions
// of both windows and their controls, the title-bar and About buttons' press action, the About window announced
// when it opens, the focus left in the search box while the list follows a word, and minimizing announced.
// The test starts its own Xvfb with openbox, a private session bus and the accessibility bus; the checks are made
// by tests/atspi_check.py through pyatspi, as a screen reader makes them.
#include "about/guanyuDefinition.h"
#include "frame/BFormDefinition.h"
#include "lookup/frmListSearchDefinition.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

#include "XServer.h"

namespace {

// A control's name in the definitions and what it is announced as.
struct Announced
{
    const char *control;
    forms::Accessible accessible;
    const char *role; // as AT-SPI names it
};

const QList<Announced> &lookupControls()
{
    namespace D = frmListSearchDefinition;
    static const QList<Announced> controls{
        {D::BForm1.name, D::BForm1.accessible, "filler"},     {D::Label1.name, D::Label1.accessible, "label"},
        {D::txtSearch.name, D::txtSearch.accessible, "text"}, {D::lstSearch.name, D::lstSearch.accessible, "list"},
        {D::Text2.name, D::Text2.accessible, "text"},         {D::Text1.name, D::Text1.accessible, "text"},
        {D::gy.name, D::gy.accessible, "push button"},
    };
    return controls;
}

const QList<Announced> &titleBarControls()
{
    namespace D = BFormDefinition;
    static const QList<Announced> controls{{D::Pclose.name, D::Pclose.accessible, "push button"},
                                           {D::Pmin.name, D::Pmin.accessible, "push button"}};
    return controls;
}

const QList<Announced> &aboutControls()
{
    namespace D = guanyuDefinition;
    // The picture, the credits and the link act as buttons: a press returns, or opens the address.
    static const QList<Announced> controls{{D::Image1.name, D::Image1.accessible, "push button"},
                                           {D::Label1.name, D::Label1.accessible, "push button"},
                                           {D::web.name, D::web.accessible, "push button"}};
    return controls;
}

// The accessible name the definitions give the control of that name.
QString nameOf(const QList<Announced> &controls, const char *control)
{
    for (const Announced &announced : controls) {
        if (qstrcmp(announced.control, control) == 0)
            return QString::fromUtf8(announced.accessible.name);
    }
    return {};
}

// ROLE=NAME for every control, as atspi_check.py's controls command takes them.
QStringList expectedControls(const QList<Announced> &controls)
{
    QStringList expected;
    for (const Announced &announced : controls)
        expected << QLatin1String(announced.role) + u'=' + QString::fromUtf8(announced.accessible.name);
    return expected;
}

const QString LookupWindow = QString::fromUtf8(frmListSearchDefinition::Accessible.name);
const QString AboutWindow = QString::fromUtf8(guanyuDefinition::Accessible.name);
const QString AboutButton = nameOf(lookupControls(), "gy");
const QString CloseButton = nameOf(titleBarControls(), "Pclose");
const QString MinimizeButton = nameOf(titleBarControls(), "Pmin");
const QString SearchBox = nameOf(lookupControls(), "txtSearch");

struct Result
{
    int exitCode = -1;
    QString output;
};

// A helper process that the test starts and stops: the session bus, the accessibility bus.
class Helper
{
public:
    bool start(const QString &program, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        return m_process.waitForStarted();
    }
    QProcess &process() { return m_process; }
    ~Helper()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
};

} // namespace

class DesktopAtspiTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;

    // Starts atspi_check.py against the running program, in the program's environment.
    void startCheck(QProcess &script, const QStringList &arguments)
    {
        script.setProcessEnvironment(m_program.processEnvironment());
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{qEnvironmentVariable("KESTRAVA_TESTS_DIR") + QStringLiteral("/atspi_check.py"),
                                 QString::number(m_program.processId())} +
                         arguments);
    }

    // Runs atspi_check.py against the running program.
    Result check(const QStringList &arguments)
    {
        QProcess script;
        startCheck(script, arguments);
        return finish(script);
    }

    Result finish(QProcess &script)
    {
        if (!script.waitForFinished(60000)) {
            script.kill();
            script.waitForFinished();
            return {-1, QStringLiteral("atspi_check.py did not end: ") + QString::fromUtf8(script.readAll())};
        }
        return {script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1,
                QString::fromUtf8(script.readAll())};
    }

    bool iconified() { return !iconifiedWindow().isEmpty(); }

    // The program's X window that the window manager keeps iconified, if any.
    QString iconifiedWindow()
    {
        const QStringList windows =
            XServer::output(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(m_program.processId())})
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString &window : windows) {
            if (XServer::output(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_STATE")})
                    .contains(QLatin1String("Iconic")))
                return window;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/python3")), "needs Debian's python3 with python3-pyatspi");
        QVERIFY(!LookupWindow.isEmpty() && !AboutWindow.isEmpty() && !AboutButton.isEmpty());
    }

    void init()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        m_program.setProcessEnvironment(environment);
        // Its error output is kept, to look for Qt's complaints, and passed on at the end.
        m_program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_program.start(qEnvironmentVariable("KESTRAVA_BINARY"), {});
        QVERIFY(m_program.waitForStarted());
    }

    void cleanup()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
        std::fputs(m_program.readAllStandardError().constData(), stderr);
    }

    void controlsShowTheirChineseNamesAndRoles_data()
    {
        QTest::addColumn<bool>("about");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("lookup window") << false << LookupWindow
                                       << expectedControls(lookupControls()) + expectedControls(titleBarControls());
        QTest::newRow("About window") << true << AboutWindow << expectedControls(aboutControls());
    }

    void controlsShowTheirChineseNamesAndRoles()
    {
        QFETCH(bool, about);
        QFETCH(QString, window);
        QFETCH(QStringList, controls);
        QVERIFY2(!QString(controls.join(u' ')).contains(u'?'), qPrintable(controls.join(u' ')));
        if (about) {
            const Result pressed = check({QStringLiteral("press"), AboutButton, AboutWindow});
            QVERIFY2(pressed.exitCode == 0, qPrintable(pressed.output));
        }
        const Result shown = check(QStringList{QStringLiteral("controls"), window} + controls);
        QVERIFY2(shown.exitCode == 0, qPrintable(shown.output));
    }

    // The title bar's buttons stay in the window's tree, each found among its parent's children, and still press,
    // however often the About window opened and closed.
    void theTitleBarButtonsStayAfterTripsToTheAboutWindow()
    {
        const QString picture = nameOf(aboutControls(), "Image1");
        for (int trip = 0; trip < 5; ++trip) {
            const Result opened = check({QStringLiteral("press"), AboutButton, AboutWindow});
            QVERIFY2(opened.exitCode == 0, qPrintable(opened.output));
            const Result back = check({QStringLiteral("press"), picture, LookupWindow});
            QVERIFY2(back.exitCode == 0, qPrintable(back.output));
        }
        const Result shown =
            check(QStringList{QStringLiteral("controls"), LookupWindow} + expectedControls(titleBarControls()));
        QVERIFY2(shown.exitCode == 0, qPrintable(shown.output));
        const Result pressed = check({QStringLiteral("press"), MinimizeButton});
        QVERIFY2(pressed.exitCode == 0, qPrintable(pressed.output));
        QTRY_VERIFY(iconified());
    }

    // A screen reader says "关于, frame" when the About window opens.
    void theAboutButtonPressesAndTheAboutWindowIsAnnounced()
    {
        const Result pressed = check({QStringLiteral("press"), AboutButton, AboutWindow});
        QVERIFY2(pressed.exitCode == 0, qPrintable(pressed.output));
        QVERIFY2(m_program.state() == QProcess::Running, qPrintable(pressed.output));
    }

    // The credits' words are heard, without the ornament drawn around them, and the picture is told in words.
    void theAboutWindowsCreditsAndPictureAreDescribed_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("texts");
        namespace D = guanyuDefinition;
        QStringList credits;
        static const QRegularExpression words(QStringLiteral("[\\p{L}\\p{N}]{2,}"));
        for (const QRegularExpressionMatch &match : words.globalMatch(QString::fromUtf8(D::Credits)))
            credits << match.captured();
        QVERIFY(credits.size() >= 6);
        credits << QStringLiteral("!┌") << QStringLiteral("!﹥") << QString::fromUtf8(D::Label1.accessible.description);
        QTest::newRow("Label1") << nameOf(aboutControls(), "Label1") << credits;
        QTest::newRow("Image1") << nameOf(aboutControls(), "Image1")
                                << QStringList{QStringLiteral("戴眼镜"), QStringLiteral("单击返回查询窗口")};
    }

    void theAboutWindowsCreditsAndPictureAreDescribed()
    {
        QFETCH(QString, control);
        QFETCH(QStringList, texts);
        const Result pressed = check({QStringLiteral("press"), AboutButton, AboutWindow});
        QVERIFY2(pressed.exitCode == 0, qPrintable(pressed.output));
        const Result described = check(QStringList{QStringLiteral("described"), control} + texts);
        QVERIFY2(described.exitCode == 0, qPrintable(described.output));
    }

    // A word handed over from another start moves the list along; the focus stays in the search box, which is
    // where the word is heard, and Qt finds every object a screen reader hears of among its parent's children.
    void aHandedOverWordIsHeardInTheSearchBoxNotAsTheListsFocus()
    {
        QVERIFY(check({QStringLiteral("controls"), LookupWindow}).exitCode == 0);
        const Result heard = check(
            {QStringLiteral("handover"), SearchBox, qEnvironmentVariable("KESTRAVA_BINARY"), QStringLiteral("jnz")});
        QVERIFY2(heard.exitCode == 0, qPrintable(heard.output));
        const QByteArray errors = m_program.readAllStandardError();
        std::fputs(errors.constData(), stderr);
        QVERIFY2(!errors.contains("indexOfChild"), errors.constData());
    }

    // Each key that completes the word has the word heard: a completion with a selected tail as text the program
    // inserted, one that leaves nothing selected (the z of JNZ) announced; the focus stays in the box.
    void aCompletedWordIsHeardAfterEveryKey()
    {
        const Result heard =
            check({QStringLiteral("typed"), SearchBox, QStringLiteral("j"), QStringLiteral("n"), QStringLiteral("z")});
        QVERIFY2(heard.exitCode == 0, qPrintable(heard.output));
    }

    // Tab into a box that holds a word: the box's name and role are heard before its selected text, and the whole
    // text is heard.
    void tabbingIntoABoxWithAWordReportsTheBoxFirst()
    {
        const Result heard =
            check({QStringLiteral("tabbed"), SearchBox, QStringLiteral("j"), QStringLiteral("n"), QStringLiteral("z")});
        QVERIFY2(heard.exitCode == 0, qPrintable(heard.output));
    }

    void minimizingAndRestoringAreAnnounced()
    {
        QVERIFY(check({QStringLiteral("controls"), LookupWindow}).exitCode == 0);
        QProcess script;
        startCheck(script, {QStringLiteral("minimize"), LookupWindow, MinimizeButton});
        QTRY_VERIFY2_WITH_TIMEOUT(script.state() == QProcess::NotRunning || script.peek(4096).contains("minimized"),
                                  script.peek(4096).constData(), 25000);
        QTRY_VERIFY(iconified());
        // Restored from the desktop, as a task bar does.
        XServer::output(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), iconifiedWindow()});
        const Result announced = finish(script);
        QVERIFY2(announced.exitCode == 0, qPrintable(announced.output));
        QVERIFY(!iconified());
    }

    void theMinimizeButtonPressesAndMinimizes()
    {
        // The window manager has the window before it is asked to iconify it.
        QVERIFY(check({QStringLiteral("controls"), LookupWindow}).exitCode == 0);
        QVERIFY(!iconified());
        const Result pressed = check({QStringLiteral("press"), MinimizeButton});
        QVERIFY2(pressed.exitCode == 0, qPrintable(pressed.output));
        QTRY_VERIFY(iconified());
        QCOMPARE(m_program.state(), QProcess::Running);
    }

    void theCloseButtonPressesAndEndsTheProgram()
    {
        const Result pressed = check({QStringLiteral("press"), CloseButton});
        QVERIFY2(pressed.exitCode == 0, qPrintable(pressed.output));
        QVERIFY(m_program.waitForFinished(10000));
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);
    }
};

int main(int argc, char *argv[])
{
    XServer server(true);
    if (!server.isRunning()) {
        std::fprintf(stderr, "Xvfb could not be started: install the xvfb package\n");
        return 1;
    }
    // A private session bus, and on it the accessibility bus, which the program and pyatspi both find there.
    Helper sessionBus;
    if (!sessionBus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                          QStringLiteral("--print-address=1")}) ||
        !sessionBus.process().waitForReadyRead(10000)) {
        std::fprintf(stderr, "dbus-daemon could not be started: install the dbus package\n");
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.process().readLine().trimmed());
    Helper accessibilityBus;
    if (!accessibilityBus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                                {QStringLiteral("--launch-immediately")})) {
        std::fprintf(stderr, "at-spi-bus-launcher could not be started: install the at-spi2-core package\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    DesktopAtspiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_atspi.moc"
