// What the random test's model says about the program losing and regaining the activation, on a real desktop.
#include "frame/BForm.h"

#include <QLabel>
#include <QProcess>

#include <cstdio>

#include "LookupFixture.h"
#include "XServer.h"

using namespace LookupFixture;

class ModelX11Test : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;

    void activateLookupWindow()
    {
        QVERIFY(XServer::xdotool({QStringLiteral("windowactivate"), QString::number(w->winId())}));
        QVERIFY(QTest::qWaitFor([this] { return QApplication::activeWindow() == w && !w->isMinimized(); }));
        QTest::qWait(150);
    }

private slots:
    void initTestCase() { forms::Runtime::start(*qApp); }

    void init()
    {
        w = &freshWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(XServer::clickAt(w->txtSearch, {5, 5}));
        QVERIFY(w->txtSearch->hasFocus());
    }

    void theSearchBoxIsAsItWasWhenTheProgramIsActiveAgain_data()
    {
        QTest::addColumn<QString>("away");
        QTest::newRow("minimized by the title bar, restored by the window manager") << "minimize";
        QTest::newRow("another program activated, then this one") << "program";
    }

    // The runtime raises GotFocus for focus moves within the program only, so coming back selects nothing anew:
    // the completed tail stays selected and typing goes on where it was.
    void theSearchBoxIsAsItWasWhenTheProgramIsActiveAgain()
    {
        QFETCH(QString, away);
        QVERIFY(XServer::keys({QStringLiteral("l"), QStringLiteral("o")}));
        QCOMPARE(w->txtSearch->text(), QStringLiteral("LOCK"));
        QCOMPARE(w->txtSearch->selectedText(), QStringLiteral("CK"));

        QProcess other;
        if (away == QLatin1String("minimize")) {
            QWidget *Pmin = w->BForm1->findChild<QWidget *>(QStringLiteral("Pmin"));
            QVERIFY(XServer::clickAt(Pmin, Pmin->rect().center()));
            QVERIFY(QTest::qWaitFor([this] { return w->isMinimized(); }));
        } else {
            other.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-geometry"), QStringLiteral("+0+0"), QStringLiteral("another program")});
            QVERIFY(other.waitForStarted());
            QString otherWindow;
            QVERIFY(QTest::qWaitFor([&otherWindow] {
                QProcess search;
                search.start(QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("^xmessage$")});
                search.waitForFinished(2000);
                otherWindow = QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
                return !otherWindow.isEmpty();
            }));
            QVERIFY(XServer::xdotool({QStringLiteral("windowactivate"), otherWindow}));
            QVERIFY(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }));
        }
        activateLookupWindow();
        if (other.state() == QProcess::Running) {
            other.kill();
            other.waitForFinished();
        }

        QVERIFY(w->txtSearch->hasFocus());
        QCOMPARE(w->txtSearch->selectedText(), QStringLiteral("CK"));
        QCOMPARE(w->listSearch().state().CaretPos, qint16(2));
        QVERIFY(XServer::keys({QStringLiteral("o")}));
        QCOMPARE(w->txtSearch->text(), QStringLiteral("LOOP"));
        QCOMPARE(w->txtSearch->selectedText(), QStringLiteral("P"));
    }

    void tabIntoTheBoxStillSelectsItsWholeText()
    {
        QVERIFY(XServer::keys({QStringLiteral("m")}));
        QVERIFY(XServer::keys({QStringLiteral("shift+Tab"), QStringLiteral("Tab")}));
        QVERIFY(w->txtSearch->hasFocus());
        QCOMPARE(w->txtSearch->selectedText(), QStringLiteral("MOV"));
        QCOMPARE(w->listSearch().state().CaretPos, qint16(0));
    }
};

KESTRAVA_X11_TEST_MAIN(ModelX11Test, true)
#include "tst_model_x11.moc"
