// The lookup window's frame under a real X server, driven by real X input: drag, minimize, restore, close.
// Built twice: with the openbox window manager (the system's move) and without one (the window follows the
// pointer itself), KESTRAVA_WITHOUT_WINDOW_MANAGER.
#include "about/guanyu.h"
#include "lookup/FlatButton.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <cstdio>

#include "FrameFixture.h"
#include "LookupFixture.h"
#include "XServer.h"

using namespace FrameFixture;
using namespace LookupFixture;

namespace {

#ifdef KESTRAVA_WITHOUT_WINDOW_MANAGER
constexpr bool WithWindowManager = false;
#else
constexpr bool WithWindowManager = true;
#endif

// Runs xdotool while the event loop goes on: the window answers X events (a system move) as the input arrives.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted())
        return false;
    while (process.state() != QProcess::NotRunning)
        QTest::qWait(5);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

#ifndef KESTRAVA_WITHOUT_WINDOW_MANAGER
// The window manager's state of a client window, from WM_STATE: "Normal", "Iconic", or empty.
QString wmState(WId window)
{
    const QString properties = XServer::output(
        QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")});
    return QRegularExpression(QStringLiteral("window state: (\\w+)")).match(properties).captured(1);
}
#endif

// The window's position and size on the screen as the X server has them.
QRect screenGeometry(const QString &window)
{
    const QString shell = XServer::output(QStringLiteral("xdotool"),
                                          {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    const auto value = [&shell](const char *name) {
        const QRegularExpression pattern(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(name)));
        return pattern.match(shell).captured(1).toInt();
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

// The path of a drag: 2-pixel steps up to 20 pixels, so that the drag distance is crossed close to where it
// lies, then 16 longer steps.
constexpr int FineSteps = 10;
constexpr int FineStep = 2;

QList<QPoint> dragPath(QPoint by)
{
    QList<QPoint> path;
    const double length = by.manhattanLength();
    for (int i = 1; i <= FineSteps; ++i)
        path.append(by * (FineStep * i / length));
    for (int i = 1; i <= 16; ++i) {
        if (by.manhattanLength() * i / 16 > FineStep * FineSteps)
            path.append(by * i / 16);
    }
    return path;
}

// Drags with an X button (1 left, 2 middle, 3 right) from a point by an offset, in steps that the window answers
// one by one, as a hand moves.
void drag(QPoint from, QPoint by, int button)
{
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
    QTest::qWait(50);
    xdotool({QStringLiteral("mousedown"), QString::number(button)});
    QTest::qWait(100);
    for (const QPoint &step : dragPath(by)) {
        const QPoint at = from + step;
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(15);
    }
    QTest::qWait(100);
    xdotool({QStringLiteral("mouseup"), QString::number(button)});
    QTest::qWait(300);
}

void clickAt(QPoint at, int clicks = 1)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("--repeat"), QString::number(clicks), QStringLiteral("--delay"), QStringLiteral("80"),
             QStringLiteral("1")});
}

} // namespace

class FrameX11Test : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;
    QImage m_skin;

    QPoint onBar() const { return w->mapToGlobal(QPoint(400, 12)); }
    QPoint onButton(const QString &name) const
    {
        return w->BForm1->mapToGlobal(child(*w->BForm1, name.toLatin1().constData())->geometry().center());
    }

private slots:
    void initTestCase()
    {
        m_skin = skin();
        if (WithWindowManager) {
            const QString supported =
                XServer::output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")});
            QVERIFY2(supported.contains(QLatin1String("_NET_WM_MOVERESIZE")), "the window manager has no system move");
        } else {
            QVERIFY(!XServer::windowManagerRuns());
        }
    }

    void init()
    {
        w = &freshWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::qWait(200);
    }

#ifdef KESTRAVA_WITHOUT_WINDOW_MANAGER
    // So the drag below is the window following the pointer.
    void theSystemRefusesToMoveWithoutAWindowManager()
    {
        QVERIFY(!w->windowHandle()->startSystemMove());
    }
#endif

    void aLeftDragOfTheBarMovesTheWindowByTheDrag()
    {
        const QPoint before = w->pos();
        const QPoint by(-150, -100);
        drag(onBar(), by, 1);
        // The system's move begins where the pointer crossed the drag distance; following the pointer is exact.
        const int slack = WithWindowManager ? QApplication::startDragDistance() + 2 * FineStep : 0;
        QTRY_VERIFY2((w->pos() - (before + by)).manhattanLength() <= slack,
                     qPrintable(QStringLiteral("moved to %1,%2 from %3,%4")
                                    .arg(w->pos().x())
                                    .arg(w->pos().y())
                                    .arg(before.x())
                                    .arg(before.y())));
        QTRY_COMPARE(screenGeometry(QString::number(w->winId())).topLeft(), w->pos());
        QCOMPARE(w->formWindowState(), 0);
    }

    void otherDragsDoNotMoveTheWindow_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("from");
        QTest::newRow("right, on the bar") << 3 << "bar";
        QTest::newRow("middle, on the bar") << 2 << "bar";
        QTest::newRow("left, on the close button") << 1 << "Pclose";
        QTest::newRow("left, on the minimize button") << 1 << "Pmin";
    }

    void otherDragsDoNotMoveTheWindow()
    {
        QFETCH(int, button);
        QFETCH(QString, from);
        const QPoint before = w->pos();
        drag(from == QLatin1String("bar") ? onBar() : onButton(from), QPoint(-150, 100), button);
        QCOMPARE(w->pos(), before);
        QCOMPARE(screenGeometry(QString::number(w->winId())).topLeft(), before);
        // Released off the button: no click, so no close and no minimize.
        QVERIFY(w->isLoaded());
        QCOMPARE(w->formWindowState(), 0);
    }

#ifndef KESTRAVA_WITHOUT_WINDOW_MANAGER
    void aDoubleClickOnTheBarMinimizes()
    {
        clickAt(onBar(), 2);
        QTRY_COMPARE(wmState(w->winId()), QStringLiteral("Iconic"));
        QCOMPARE(w->formWindowState(), 1);
    }

    void restoringRepaintsTheBarAndTheFrame()
    {
        clickAt(onButton(QStringLiteral("Pmin")));
        QTRY_COMPARE(wmState(w->winId()), QStringLiteral("Iconic"));
        QCOMPARE(w->formWindowState(), 1);

        xdotool({QStringLiteral("windowactivate"), QString::number(w->winId())});
        QTRY_COMPARE(wmState(w->winId()), QStringLiteral("Normal"));
        QTRY_COMPARE(w->formWindowState(), 0);
        const QImage bar = surfaceImage(*w->BForm1);
        const QImage frame = surfaceImage(*w);
        QCOMPARE(bar.pixel(0, 0), m_skin.pixel(0, 0));
        QCOMPARE(frame.pixel(0, frame.height() - 1), m_skin.pixel(0, 84));

        // And the screen shows them.
        const auto onScreen = [this](QPoint at) {
            const QPoint global = w->mapToGlobal(at);
            return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixel(0, 0);
        };
        QTRY_COMPARE(onScreen(QPoint(300, 3)), bar.pixel(300, 3));
        QTRY_COMPARE(onScreen(QPoint(0, frame.height() - 1)), frame.pixel(0, frame.height() - 1));
    }

    void aWindowTheDesktopRestoredComesBackFromAboutRestored_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("on");
        QTest::newRow("minimized by its button") << 1 << "Pmin";
        QTest::newRow("minimized by a double click on the bar") << 2 << "bar";
    }

    void aWindowTheDesktopRestoredComesBackFromAboutRestored()
    {
        QFETCH(int, clicks);
        QFETCH(QString, on);
        clickAt(on == QLatin1String("bar") ? onBar() : onButton(on), clicks);
        QTRY_COMPARE(wmState(w->winId()), QStringLiteral("Iconic"));
        QTRY_COMPARE(w->formWindowState(), 1);
        xdotool({QStringLiteral("windowactivate"), QString::number(w->winId())});
        QTRY_COMPARE(wmState(w->winId()), QStringLiteral("Normal"));
        QTRY_COMPARE(w->formWindowState(), 0);
        QTRY_VERIFY(w->isActiveWindow());

        clickAt(w->gy->mapToGlobal(w->gy->rect().center()));
        QTRY_VERIFY(guanyu::exists() && guanyu::instance().isVisible());
        guanyu *about = &guanyu::instance();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QTRY_VERIFY(!w->isVisible());
        clickAt(about->Label1->mapToGlobal(QPoint(5, 5)));
        QTRY_VERIFY(!guanyu::exists());
        QTRY_VERIFY(w->isVisible());
        QTRY_COMPARE(wmState(w->winId()), QStringLiteral("Normal"));
        QTRY_VERIFY(w->isActiveWindow());
        QCOMPARE(w->formWindowState(), 0);
        QVERIFY(!w->isMinimized());
    }
#endif

    void theCloseButtonEndsTheProgramWithStatusZero()
    {
        const QString binary = qEnvironmentVariable("KESTRAVA_BINARY");
        QVERIFY2(!binary.isEmpty(), "KESTRAVA_BINARY names the program (set by CTest)");
        w->hide(); // out of the way of the program's own window
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(binary, {});
        QVERIFY(program.waitForStarted());
        const QStringList search = {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                    QString::number(program.processId())};
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(window = XServer::output(QStringLiteral("xdotool"), search).section(u'\n', 0, 0)).isEmpty(), 10000);
        QTest::qWait(300);
        const QRect geometry = screenGeometry(window);
        QCOMPARE(geometry.size(), QSize(874, 548));
        // Pclose sits at (W - 360, 70) twips, 21 pixels square.
        clickAt(geometry.topLeft() + QPoint(geometry.width() - 24 + 10, 5 + 10));
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 10000);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

int main(int argc, char *argv[])
{
    // A screen large enough that no drag comes near its edges, where openbox makes windows stick.
    XServer server(WithWindowManager, QStringLiteral("1600x1200x24"));
    if (!server.isRunning()) {
        std::fprintf(stderr, "Xvfb could not be started: install the xvfb package\n");
        return 1;
    }
    if (WithWindowManager && !XServer::windowManagerRuns()) {
        std::fprintf(stderr, "openbox did not take the screen: install the openbox package\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    FrameX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frame_x11.moc"
