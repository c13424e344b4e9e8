// The lookup window wearing its title bar, offscreen: stored settings, resizes, and the bar's events.
#define QTEST_QPA_MOUSE_HANDLING // mouse events through the window, as the platform routes them

#include <QPointer>
#include <QSignalSpy>

#include "FrameFixture.h"
#include "LookupFixture.h"

using namespace FrameFixture;
using namespace LookupFixture;

class FrameWindowTest : public QObject
{
    Q_OBJECT

private:
    // Points at the window that init() hands out before each test function, so no test sees
    // another's moves, resizes or unload.
    frmListSearch *w = nullptr;
    // Reference image loaded once in initTestCase(); expectFramePainted() checks the window's
    // pixels against fixed points of it.
    QImage m_skin;

    // Takes the window's painted surface, checks it matches the window's size, then compares both
    // bottom corners and the bar's top-left pixel with fixed skin pixels, so a stale or half-drawn
    // frame fails.
    void expectFramePainted()
    {
        const QImage frame = surfaceImage(*w);
        QCOMPARE(frame.size(), w->size());
        QCOMPARE(frame.pixel(0, frame.height() - 1), m_skin.pixel(0, 84));
        QCOMPARE(frame.pixel(frame.width() - 1, frame.height() - 1), m_skin.pixel(93, 84));
        QCOMPARE(surfaceImage(*w->BForm1).pixel(0, 0), m_skin.pixel(0, 0));
    }

private slots:
    void initTestCase() { m_skin = skin(); }

    void init() { w = &freshWindow(); }

    void theTitleBarKeepsItsStoredSettings()
    {
        QCOMPARE(w->BForm1->BackColor(), QStringLiteral("14606046"));
        QCOMPARE(w->BForm1->caption(), QStringLiteral("Kestrava"));
        // Both values must come from the stored settings, not from a later setter, so neither
        // property counts as changed.
        QVERIFY(!w->BForm1->isPropertyChanged(QStringLiteral("BackColor")));
        QVERIFY(!w->BForm1->isPropertyChanged(QStringLiteral("Caption")));
    }

    void theTitleBarComesFirstInTheTabOrderButTakesNoFocus()
    {
        QCOMPARE(w->BForm1->objectName(), QStringLiteral("BForm1"));
        QCOMPARE(w->BForm1->focusPolicy(), Qt::NoFocus);
        QCOMPARE(w->BForm1->pos(), QPoint(0, 0));
        // Only direct children are listed, so the bar must be the first widget created under the
        // window itself.
        const QList<QWidget *> children = w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(children.first(), w->BForm1);
        QVERIFY(!w->BForm1->hasFocus());
        QVERIFY(w->focusWidget() != w->BForm1);
    }

    void theTitleBarTakesTheWindowsWidthOnEveryResize()
    {
        // 13110 twips, not the 13095 stored for the bar.
        QCOMPARE(w->BForm1->widthTwips(), 13110);
        // Only the width follows the window; the bar's height stays 405 twips through every
        // resize.
        QCOMPARE(w->BForm1->heightTwips(), 405);
        expectFramePainted();

        w->resize(600, 400);
        // The bar converts at 15 twips per pixel here: 600 px gives 9000 twips, and 874 px gives
        // the 13110 checked afterwards.
        QCOMPARE(w->BForm1->widthTwips(), 9000);
        QCOMPARE(w->BForm1->heightTwips(), 405);
        expectFramePainted();

        w->resize(874, 548);
        QCOMPARE(w->BForm1->widthTwips(), 13110);
        expectFramePainted();
    }

    void minimizingAndRestoringRepaintBarAndFrame()
    {
        // Calls the bar's handler directly, with no mouse event; form state 1 is what the minimize
        // tests expect.
        w->BForm1->MinClick();
        QCOMPARE(w->formWindowState(), 1);
        expectFramePainted();

        w->setFormWindowState(0);
        QCOMPARE(w->formWindowState(), 0);
        expectFramePainted();
    }

    void qtsWindowStateKeepsQtsMeaning()
    {
        w->setWindowState(Qt::WindowMinimized);
        // Qt's minimized state maps to form state 1, while maximized stays maximized in Qt but
        // reads as form state 0.
        QCOMPARE(w->formWindowState(), 1);
        // 2 in Qt's numbering, which once restored the window through the runtime's.
        w->setWindowState(Qt::WindowMaximized);
        QVERIFY(w->isMaximized());
        QCOMPARE(w->formWindowState(), 0);
    }

    void aDoubleClickOnTheBarMinimizes()
    {
        // (300, 12) lies on the bar away from its buttons, the same point the drag test uses for
        // "bar".
        QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, QPoint(300, 12));
        QCOMPARE(w->formWindowState(), 1);
    }

    void theMinimizeButtonMinimizes()
    {
        // The button's geometry is relative to the bar, and the bar sits at (0, 0), so its centre
        // is also a window coordinate.
        QWidget *Pmin = child(*w->BForm1, "Pmin");
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, Pmin->geometry().center());
        QCOMPARE(w->formWindowState(), 1);
    }

    void theCloseButtonUnloadsTheWindowAndEndsTheProgram()
    {
        QSignalSpy ended(&forms::Runtime::instance(), &forms::Runtime::lastFormUnloaded);
        QWidget *Pclose = child(*w->BForm1, "Pclose");
        // The unloaded window deletes itself once the click's events have been handled.
        const QPointer<frmListSearch> window(w);
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, Pclose->geometry().center());
        QVERIFY(!window || !window->isLoaded());
        QVERIFY(!frmListSearch::exists());
        // Exactly one signal: closing the only form ends the program once, not once per event.
        QCOMPARE(ended.count(), 1);
    }

    // The offscreen platform has no system move: the window follows the pointer itself.
    void onlyALeftDragOfTheBarMovesTheWindow_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left, on the bar") << Qt::LeftButton << "bar" << true;
        QTest::newRow("right, on the bar") << Qt::RightButton << "bar" << false;
        QTest::newRow("middle, on the bar") << Qt::MiddleButton << "bar" << false;
        QTest::newRow("left, on the close button") << Qt::LeftButton << "Pclose" << false;
        QTest::newRow("left, on the minimize button") << Qt::LeftButton << "Pmin" << false;
    }

    void onlyALeftDragOfTheBarMovesTheWindow()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QString, from);
        QFETCH(bool, moves);
        // The bar start uses a fixed point; the button starts take the named child's centre.
        const QPoint start = from == QLatin1String("bar")
                                 ? QPoint(300, 12)
                                 : child(*w->BForm1, from.toLatin1().constData())->geometry().center();
        QWindow *window = w->windowHandle();
        const QPoint before = w->pos();
        // The target is kept in global coordinates because the window moves during the drag, so
        // each later mapFromGlobal gives the pointer's current local position.
        const QPoint end = window->mapToGlobal(start) + QPoint(-60, 45);
        QTest::mousePress(window, button, {}, start);
        // Within the drag distance nothing moves yet: a double click must stay possible.
        QTest::mouseMove(window, start + QPoint(2, 1));
        QCOMPARE(w->pos(), before);
        QTest::mouseMove(window, window->mapFromGlobal(end));
        QTest::mouseRelease(window, button, {}, window->mapFromGlobal(end));
        // A moving drag shifts the window by exactly the pointer's offset of (-60, 45).
        QCOMPARE(w->pos(), moves ? before + QPoint(-60, 45) : before);
        // Releasing away from a pressed button must neither close nor minimize the window.
        QVERIFY(w->isLoaded());
        QCOMPARE(w->formWindowState(), 0);
    }
};

// Builds the application object and runs each private slot, with init() before every one.
QTEST_MAIN(FrameWindowTest)
#include "tst_frame_window.moc"
