// A private X server (Xvfb, optionally with the openbox window manager) for tests that need real X input.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

// Starts Xvfb on a display no other server holds and points DISPLAY at it; stops what it started. Xvfb chooses
// the number itself (-displayfd), so tests that start at the same moment never race for one.
// Create it before the QApplication, so that Qt connects to this server.
class XServer
{
public:
    explicit XServer(bool windowManager, const QString &screen = QStringLiteral("1024x768x24"))
    {
        auto *xvfb = new QProcess;
        xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xvfb->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     screen, QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // The number arrives on standard output once the server accepts connections.
        QByteArray number;
        QDeadlineTimer deadline(30000);
        while (!number.endsWith('\n') && xvfb->waitForReadyRead(int(deadline.remainingTime())))
            number += xvfb->readAllStandardOutput();
        bool isNumber = false;
        number.trimmed().toInt(&isNumber);
        if (isNumber && xvfb->state() == QProcess::Running) {
            m_xvfb = xvfb;
            m_display = u':' + QString::fromLatin1(number.trimmed());
        } else {
            xvfb->kill();
            xvfb->waitForFinished();
            delete xvfb;
        }
        if (!m_xvfb)
            return;
        qputenv("DISPLAY", m_display.toLocal8Bit());
        if (windowManager && !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            m_windowManager = new QProcess;
            m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            m_windowManager->waitForStarted();
            // openbox takes the screen over asynchronously.
            for (int i = 0; i < 100 && m_windowManager->state() == QProcess::Running && !windowManagerRuns(); ++i)
                QThread::msleep(50);
        }
    }

    ~XServer()
    {
        for (QProcess *process : {m_windowManager, m_xvfb}) {
            if (!process)
                continue;
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished();
            }
            delete process;
        }
    }

    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    bool isRunning() const { return m_xvfb != nullptr; }
    QString display() const { return m_display; }

    // What a program writes to its standard output, once it has ended.
    static QString output(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished();
        return QString::fromLatin1(process.readAllStandardOutput());
    }

    // Whether a window manager has taken the screen.
    static bool windowManagerRuns()
    {
        return output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QLatin1String("window id"));
    }

    // Runs xdotool against this server and waits for it.
    static bool xdotool(const QStringList &arguments)
    {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    }

    // Presses keys through the server (XTEST), then lets the program handle what arrives.
    static bool keys(const QStringList &names)
    {
        const bool sent =
            xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + names);
        QTest::qWait(150);
        return sent;
    }

    // Moves the pointer to a point of a widget and clicks the left button there.
    static bool clickAt(const QWidget *widget, QPoint position)
    {
        const QPoint global = widget->mapToGlobal(position);
        const bool sent = xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                                   QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(150);
        return sent;
    }

private:
    QProcess *m_xvfb = nullptr;
    QProcess *m_windowManager = nullptr;
    QString m_display;
};

// Runs a QtTest class under its own X server, with a screen of the given size.
template <typename TestClass>
int runX11Test(int argc, char *argv[], bool windowManager, const QString &screen = QStringLiteral("1024x768x24"))
{
    XServer server(windowManager, screen);
    if (!server.isRunning()) {
        fprintf(stderr, "Xvfb could not be started: install the xvfb package\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

// A main() for a QtTest class that needs its own X server.
#define KESTRAVA_X11_TEST_MAIN(TestClass, windowManager)                                                               \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        return runX11Test<TestClass>(argc, argv, windowManager);                                                       \
    }
