// The whole program without a mouse, on a real X server under openbox: Tab through the lookup window, search,
// the About window and back, and the window manager's own keys to minimize, move and close the frameless window.
#include "about/guanyu.h"
#include "forms/Twips.h"
#include "lookup/FlatButton.h"

#include <QDesktopServices>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>

#include <cstdio>

#include "DesktopFixture.h"
#include "LookupFixture.h"
#include "XServer.h"

using namespace DesktopFixture;
using namespace LookupFixture;

// Stands in for the web browser.
class Browser : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

class DesktopKeyboardTest : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;

    // Presses keys through the X server (XTEST), as a keyboard does, then lets the program handle them.
    static void keys(const QStringList &names)
    {
        QVERIFY(XServer::xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} +
                                 names));
        QTest::qWait(200);
    }

    static QWidget *focused() { return QApplication::focusWidget(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(XServer::windowManagerRuns(), "openbox is not running");
        forms::Runtime::start(*qApp);
    }

    void init()
    {
        w = &freshWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

    void cleanup() { closeAboutWindow(); }

    // The runtime gives the focus to the first control that takes it; Tab then follows the definition's order.
    void tabWalksTheControlsInTheirOrder()
    {
        QTRY_COMPARE(focused(), w->Text2);
        for (QWidget *next :
             {static_cast<QWidget *>(w->Text1), static_cast<QWidget *>(w->lstSearch),
              static_cast<QWidget *>(w->txtSearch), static_cast<QWidget *>(w->gy), static_cast<QWidget *>(w->Text2)}) {
            keys({QStringLiteral("Tab")});
            QTRY_COMPARE(focused(), next);
        }
        keys({QStringLiteral("shift+Tab")});
        QTRY_COMPARE(focused(), static_cast<QWidget *>(w->gy));
    }

    void searchingWithTheKeyboardAlone()
    {
        keys({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab")});
        QTRY_COMPARE(focused(), static_cast<QWidget *>(w->txtSearch));
        keys({QStringLiteral("x"), QStringLiteral("c")});
        QCOMPARE(w->txtSearch->text(), QStringLiteral("XCHG"));
        QCOMPARE(w->Text2->text(), entryTexts(QStringLiteral("XCHG")).second);
        keys({QStringLiteral("shift+Tab"), QStringLiteral("Down")});
        QTRY_COMPARE(focused(), static_cast<QWidget *>(w->lstSearch));
        QCOMPARE(w->txtSearch->text(), QStringLiteral("XLAT"));
        QCOMPARE(w->Text1->text(), entryTexts(QStringLiteral("XLAT")).first);
    }

    // Space on the About button opens the About window; there Tab reaches the picture, the credits and the link,
    // Enter on the link opens it and Enter on the credits returns, as clicks do.
    void theAboutWindowWithTheKeyboardAlone()
    {
        Browser browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        keys({QStringLiteral("shift+Tab")});
        QTRY_COMPARE(focused(), static_cast<QWidget *>(w->gy));
        keys({QStringLiteral("space")});
        QTRY_VERIFY(guanyu::exists() && guanyu::instance().isVisible());
        QVERIFY(!w->isVisible());
        guanyu &about = guanyu::instance();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QTRY_COMPARE(focused(), static_cast<QWidget *>(about.Image1));
        keys({QStringLiteral("Tab")});
        QTRY_COMPARE(focused(), static_cast<QWidget *>(about.Label1));
        keys({QStringLiteral("Tab")});
        QTRY_COMPARE(focused(), static_cast<QWidget *>(about.web));
        keys({QStringLiteral("Return")});
        QCOMPARE(browser.opened.size(), 1);
        QVERIFY(guanyu::exists());
        keys({QStringLiteral("shift+Tab"), QStringLiteral("Return")});
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QTRY_VERIFY(!guanyu::exists());
        QTRY_VERIFY(w->isVisible());
        QCOMPARE(browser.opened.size(), 1);
    }

    void windowManagerKeysMinimizeAndTheSystemRestores()
    {
        keys({QStringLiteral("alt+F9")});
        QTRY_COMPARE(w->formWindowState(), 1);
        QVERIFY(XServer::xdotool({QStringLiteral("windowactivate"), QString::number(w->winId())}));
        QTRY_COMPARE(w->formWindowState(), 0);
        QTRY_VERIFY(w->isActiveWindow());
    }

    void windowManagerKeysMoveTheWindow()
    {
        const QPoint before = w->pos();
        keys({QStringLiteral("alt+F7")});
        keys({QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Return")});
        QTRY_VERIFY(w->pos().x() > before.x());
        QVERIFY(w->pos().y() > before.y());
        QCOMPARE(w->size(), QSize(forms::toPixels(13110), forms::toPixels(8220)));
    }

    // Alt+F4 on the About window goes back to the lookup window; on the lookup window it ends the program.
    void windowManagerCloseKeyClosesAboutThenTheProgram()
    {
        QSignalSpy end(&forms::Runtime::instance(), &forms::Runtime::lastFormUnloaded);
        w->gy->click();
        QTRY_VERIFY(guanyu::exists() && guanyu::instance().isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&guanyu::instance()));
        keys({QStringLiteral("alt+F4")});
        QTRY_VERIFY(!guanyu::exists());
        QTRY_VERIFY(w->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(w));
        keys({QStringLiteral("alt+F4")});
        QTRY_VERIFY(!frmListSearch::exists());
        QCOMPARE(end.count(), 1);
    }
};

int main(int argc, char *argv[])
{
    XServer server(false);
    if (!server.isRunning()) {
        std::fprintf(stderr, "Xvfb could not be started: install the xvfb package\n");
        return 1;
    }
    QProcess openbox;
    openbox.start(QStringLiteral("openbox"),
                  {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"),
                   qEnvironmentVariable("KESTRAVA_TESTS_DIR") + QStringLiteral("/openbox-keyboard.xml")});
    openbox.waitForStarted();
    for (int i = 0; i < 100 && openbox.state() == QProcess::Running && !XServer::windowManagerRuns(); ++i)
        openbox.waitForFinished(50);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 1;
    {
        QApplication app(argc, argv);
        DesktopKeyboardTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    openbox.terminate();
    openbox.waitForFinished();
    return status;
}

#include "tst_desktop_keyboard.moc"
