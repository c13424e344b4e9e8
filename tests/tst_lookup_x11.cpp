// The lookup window driven by real X key and mouse events, where keys arrive as the X server delivers them.
#include <QSignalSpy>

#include <cstdio>

#include "LookupFixture.h"
#include "XServer.h"

using namespace LookupFixture;

class LookupX11Test : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;

    void keys(const QStringList &names) { QVERIFY(XServer::keys(names)); }
    void clickAt(QWidget *widget, QPoint position) { QVERIFY(XServer::clickAt(widget, position)); }

private slots:
    void initTestCase() { forms::Runtime::start(*qApp); }

    void init()
    {
        w = &freshWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        clickAt(w->txtSearch, {5, 5});
        QVERIFY(w->txtSearch->hasFocus());
    }

    void typedKeysCompleteAndDeleteDeliversNoCharacter()
    {
        QSignalSpy presses(w->txtSearch, &forms::TextBox::KeyPress);
        keys({QStringLiteral("m")});
        QCOMPARE(w->txtSearch->text(), QStringLiteral("MOV"));
        QCOMPARE(w->txtSearch->selectedText(), QStringLiteral("OV"));
        QCOMPARE(presses.count(), 1);
        keys({QStringLiteral("Delete")});
        QCOMPARE(presses.count(), 1);
        QCOMPARE(w->txtSearch->text(), QStringLiteral("M"));
        QCOMPARE(selectedItem(w->lstSearch), QStringLiteral("MOV"));
        QCOMPARE(w->listSearch().state().CompletionAllowed, LISTSRCH1::False);
        keys({QStringLiteral("o"), QStringLiteral("v"), QStringLiteral("s")});
        QCOMPARE(w->txtSearch->text(), QStringLiteral("MOVS"));
        const auto [explanation, format] = entryTexts(QStringLiteral("MOVS"));
        QCOMPARE(w->Text2->text(), format);
        QCOMPARE(w->Text1->text(), explanation);
    }

    void backspaceAndClearStopTheCompletion()
    {
        keys({QStringLiteral("j")});
        QCOMPARE(w->txtSearch->text(), QStringLiteral("JA"));
        keys({QStringLiteral("BackSpace")});
        QCOMPARE(w->txtSearch->text(), QStringLiteral("J"));
        QCOMPARE(w->lstSearch->listIndex(), -1);
        keys({QStringLiteral("a")});
        QCOMPARE(w->txtSearch->text(), QStringLiteral("JA"));
        // The keypad's 5 with NumLock off is Clear (12).
        QSignalSpy downs(w->txtSearch, &forms::TextBox::KeyDown);
        keys({QStringLiteral("KP_Begin")});
        QCOMPARE(downs.count(), 1);
        QCOMPARE(downs.first().first().toInt(), 12);
        QCOMPARE(w->listSearch().state().CompletionAllowed, LISTSRCH1::False);
    }

    void tabWalksTheVisibleControls()
    {
        keys({QStringLiteral("Tab")});
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("gy"));
        keys({QStringLiteral("Tab")});
        QCOMPARE(QApplication::focusWidget(), w->Text2);
        keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
        QCOMPARE(QApplication::focusWidget(), w->lstSearch);
        keys({QStringLiteral("Down"), QStringLiteral("Down")});
        QCOMPARE(w->txtSearch->text(), QStringLiteral("AAD"));
    }
};

KESTRAVA_X11_TEST_MAIN(LookupX11Test, false)
#include "tst_lookup_x11.moc"
