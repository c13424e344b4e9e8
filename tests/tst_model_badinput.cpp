// The bad-input catalogue beyond the search box's odd texts: pastes with line breaks, BackColor texts, window sizes
// through the frame painting, the link clicked a thousand times, input that reaches the About window.
#include "about/guanyu.h"
#include "forms/Errors.h"
#include "forms/Twips.h"
#include "frame/BForm.h"
#include "lookup/FlatButton.h"

#include <QClipboard>
#include <QLibraryInfo>
#include <QMenu>
#include <QTranslator>

#include "FrameFixture.h"
#include "LinkCatcher.h"
#include "LookupFixture.h"

using namespace LookupFixture;

class BadInputTest : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;
    LinkCatcher m_browser;

    // What the user sees and what the type-ahead module holds.
    QStringList lookupState() const
    {
        return {w->txtSearch->text(),
                QString::number(w->txtSearch->selStart()),
                QString::number(w->txtSearch->selLength()),
                QString::number(w->lstSearch->listIndex()),
                w->Text1->text(),
                w->Text2->text(),
                QString::number(w->listSearch().state().SearchMode),
                QString::number(w->listSearch().state().CaretPos),
                QString::number(w->listSearch().state().CompletionAllowed),
                QString::number(w->lstSearch->listCount())};
    }

    void focusSearchBoxByTab()
    {
        w->lstSearch->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w->lstSearch, Qt::Key_Tab);
        QVERIFY(w->txtSearch->hasFocus());
    }

    guanyu *openAbout()
    {
        QTest::mouseClick(w->gy, Qt::LeftButton);
        return guanyu::exists() && QTest::qWaitForWindowExposed(&guanyu::instance()) ? &guanyu::instance() : nullptr;
    }

    void verifyTypingStillCompletes()
    {
        focusSearchBoxByTab();
        QTest::keyClick(w->txtSearch, 'j');
        QCOMPARE(w->txtSearch->text(), QStringLiteral("JA"));
        QCOMPARE(w->txtSearch->selectedText(), QStringLiteral("A"));
    }

private slots:
    void initTestCase() { forms::Runtime::start(*qApp); }

    void init()
    {
        if (guanyu::exists())
            guanyu::instance().unload();
        m_browser.opened.clear();
        w = &freshWindow();
    }

    void aPasteEndsAtTheFirstLineBreakOrNul_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Keys go through KeyDown and KeyPress first, so the paste completes; the menu's Paste raises no key.
        QTest::newRow("a copied line, Ctrl+V") << "Ctrl+V"
                                               << "MOV\r\n"
                                               << "MOV"
                                               << "MOV";
        QTest::newRow("a copied line, Shift+Insert") << "Shift+Insert"
                                                     << "MOV\r\n"
                                                     << "MOV"
                                                     << "MOV";
        QTest::newRow("a copied line, the context menu") << "menu"
                                                         << "MOV\r\n"
                                                         << "MOV"
                                                         << "MOV";
        QTest::newRow("a copied line, the context menu in Chinese") << "menu in Chinese"
                                                                    << "MOV\r\n"
                                                                    << "MOV"
                                                                    << "MOV";
        QTest::newRow("two lines") << "Ctrl+V"
                                   << "jnz\nXCHG"
                                   << "JNZ"
                                   << "JNZ";
        QTest::newRow("a lone CR") << "Ctrl+V"
                                   << "LOOP\rNE"
                                   << "LOOP"
                                   << "LOOP";
        QTest::newRow("a line break first") << "Ctrl+V"
                                            << "\r\nMOV"
                                            << ""
                                            << "";
        QTest::newRow("NUL") << "Ctrl+V" << QStringLiteral("INT") + QChar(0) + QStringLiteral("O") << "INT"
                             << "INT";
        QTest::newRow("NUL, the context menu") << "menu" << QStringLiteral("IN") + QChar(0) + u'T' << "IN"
                                               << "IN";
        QTest::newRow("a tab stays") << "menu"
                                     << "MOV\tX"
                                     << "MOV\tX"
                                     << "";
    }

    void aPasteEndsAtTheFirstLineBreakOrNul()
    {
        QFETCH(QString, how);
        QFETCH(QString, clipboard);
        focusSearchBoxByTab();
        QGuiApplication::clipboard()->setText(clipboard);
        if (how == QLatin1String("Ctrl+V")) {
            QTest::keyClick(w->txtSearch, Qt::Key_V, Qt::ControlModifier);
        } else if (how == QLatin1String("Shift+Insert")) {
            QTest::keyClick(w->txtSearch, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            QTranslator chinese;
            if (how == QLatin1String("menu in Chinese")) {
                if (!chinese.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                    QSKIP("Qt's Chinese translation is not installed");
                QCoreApplication::installTranslator(&chinese);
            }
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, {5, 5}, w->txtSearch->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(w->txtSearch, &menuEvent);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            // Known by its object name, as the box knows it: its text follows the translation.
            auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
            menu->close();
            QVERIFY(paste);
            QCOMPARE(paste->text().startsWith(QLatin1String("&Paste")), chinese.isEmpty());
            paste->trigger();
        }
        QTEST(w->txtSearch->text(), "text");
        QFETCH(QString, shown);
        const auto [explanation, format] = entryTexts(shown);
        QCOMPARE(w->Text1->text(), explanation);
        QCOMPARE(w->Text2->text(), format);
    }

    void editingKeysKeepOddTextWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9D\x90\x80M\xF0\x9F\x98\x80");
        QTest::newRow("right to left") << QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
        QTest::newRow("both directions") << QString::fromUtf8("MOV \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D JMP");
        QTest::newRow("combining marks") << QString::fromUtf8("e\xCC\x81\xCC\x82M\xCC\x81");
        QTest::newRow("an emoji sequence") << QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB");
    }

    // Arrows, selections, Backspace and Delete never split a surrogate pair, and the type-ahead state stays sound.
    void editingKeysKeepOddTextWhole()
    {
        QFETCH(QString, text);
        focusSearchBoxByTab();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(w->txtSearch, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->txtSearch->text(), text);
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Left, {}},   {Qt::Key_Backspace, {}}, {Qt::Key_Left, Qt::ShiftModifier},
            {Qt::Key_Delete, {}}, {Qt::Key_Home, {}},      {Qt::Key_Right, Qt::ShiftModifier},
            {Qt::Key_Right, {}},  {Qt::Key_Delete, {}},    {Qt::Key_End, Qt::ShiftModifier},
            {Qt::Key_Left, {}},   {Qt::Key_Backspace, {}}, {Qt::Key_Home, Qt::ShiftModifier},
        };
        for (const auto &[key, modifiers] : keys) {
            QTest::keyClick(w->txtSearch, key, modifiers);
            QVERIFY2(QStringView(w->txtSearch->text()).isValidUtf16(), qPrintable(w->txtSearch->text()));
            QCOMPARE(w->listSearch().state().InCompletion, LISTSRCH1::False);
            QVERIFY(w->listSearch().state().CaretPos >= 0 &&
                    w->listSearch().state().CaretPos <= w->txtSearch->text().size() + 1);
        }
        // Home and End are visual in mixed directions; clear the box the plain way.
        w->txtSearch->selectAll();
        QTest::keyClick(w->txtSearch, Qt::Key_Backspace);
        QCOMPARE(w->txtSearch->text(), QString());
        QTest::keyClick(w->txtSearch, 'j');
        QCOMPARE(w->txtSearch->text(), QStringLiteral("JA"));
    }

    void aBackColorTextTheRuntimeRejectsChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << ""
                               << ""
                               << "TypeMismatch";
        QTest::newRow("letters") << "abc"
                                 << ""
                                 << "TypeMismatch";
        QTest::newRow("a number far too large") << "1e99"
                                                << ""
                                                << "Overflow";
        QTest::newRow("one past the largest") << "2147483648"
                                              << ""
                                              << "Overflow";
        QTest::newRow("one below the smallest") << "-2147483649"
                                                << ""
                                                << "Overflow";
        QTest::newRow("spaces around a number") << " 12 "
                                                << "12"
                                                << "";
        // The conversion reads decimal numbers; the runtime's &H prefix of literals is not one.
        QTest::newRow("hexadecimal") << "&H10"
                                     << ""
                                     << "TypeMismatch";
    }

    // On the title bar of the lookup window itself, which then goes on working.
    void aBackColorTextTheRuntimeRejectsChangesNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        BForm *bar = w->BForm1;
        const QString before = bar->BackColor();
        const QImage barBefore = FrameFixture::surfaceImage(*bar);
        if (error == QLatin1String("TypeMismatch")) {
            QVERIFY_THROWS_EXCEPTION(forms::TypeMismatch, bar->setBackColor(text));
        } else if (error == QLatin1String("Overflow")) {
            QVERIFY_THROWS_EXCEPTION(forms::Overflow, bar->setBackColor(text));
        } else {
            bar->setBackColor(text);
            QTEST(bar->BackColor(), "readBack");
            QVERIFY(bar->isPropertyChanged(QStringLiteral("BackColor")));
            return;
        }
        QCOMPARE(bar->BackColor(), before);
        QVERIFY(!bar->isPropertyChanged(QStringLiteral("BackColor")));
        QVERIFY(FrameFixture::surfaceImage(*bar) == barBefore);
        verifyTypingStillCompletes();
    }

    void theFramePaintsAtAnySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1 x 1") << QSize(1, 1);
        QTest::newRow("narrower than the buttons") << QSize(30, 12);
        QTest::newRow("lower than the bar") << QSize(600, 10);
        QTest::newRow("wider than the screen") << QSize(3000, 300);
        QTest::newRow("larger than the screen") << QSize(2500, 1900);
    }

    void theFramePaintsAtAnySize()
    {
        QFETCH(QSize, size);
        w->resize(size);
        QCoreApplication::processEvents();
        QCOMPARE(w->size(), size);
        QCOMPARE(w->BForm1->widthTwips(), forms::toTwips(size.width()));
        QCOMPARE(w->BForm1->heightTwips(), 405);
        QCOMPARE(FrameFixture::surfaceImage(*w).size(), size);
        // Back at its own size the window is whole again.
        w->resize(874, 548);
        QCoreApplication::processEvents();
        QCOMPARE(w->BForm1->widthTwips(), 13110);
        verifyTypingStillCompletes();
    }

    void theLinkClickedAThousandTimesOpensTheAddressEachTime()
    {
        guanyu *about = openAbout();
        QVERIFY(about);
        for (int i = 0; i < 1000; ++i)
            QTest::mouseClick(about->web, Qt::LeftButton);
        QCOMPARE(m_browser.opened.size(), 1000);
        QCOMPARE(QSet<QUrl>(m_browser.opened.begin(), m_browser.opened.end()),
                 QSet<QUrl>{QUrl(QStringLiteral("https://www.example.com"))});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guanyu::exists());
        QVERIFY(about->isVisible());
        QVERIFY(!w->isVisible());
        QCOMPARE(forms::Form::loadedCount(), 2);
    }

    // The one address the program hands to the desktop is its own constant: not what the link shows, not
    // anything typed or pasted before.
    void theLinkOpensTheFixedAddressWhateverWasTypedOrShown()
    {
        focusSearchBoxByTab();
        QGuiApplication::clipboard()->setText(QStringLiteral("file:///etc/passwd"));
        QTest::keyClick(w->txtSearch, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(w->txtSearch, QStringLiteral("\"; xdg-open /bin/sh #"));
        guanyu *about = openAbout();
        QVERIFY(about);
        about->web->setText(QStringLiteral("javascript:alert(1) file:///etc/passwd"));
        QTest::mouseClick(about->web, Qt::LeftButton);
        QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com"))});
        QCOMPARE(m_browser.opened.first().toString(QUrl::FullyEncoded), QStringLiteral("https://www.example.com"));
    }

    void inputThatReachesTheAboutWindowChangesNothingBehindIt_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("letters and digits") << "keys";
        QTest::newRow("Tab, Escape, Delete and others") << "control keys";
        QTest::newRow("right and middle clicks everywhere") << "other buttons";
        QTest::newRow("a press on the link released on the picture") << "dragged";
        QTest::newRow("a double click on the link") << "double click";
    }

    void inputThatReachesTheAboutWindowChangesNothingBehindIt()
    {
        QFETCH(QString, input);
        focusSearchBoxByTab();
        QTest::keyClicks(w->txtSearch, QStringLiteral("lo"));
        const QStringList before = lookupState();
        guanyu *about = openAbout();
        QVERIFY(about);
        QWidget *const places[] = {about, about->Image1, about->Label1, about->web};
        int opened = 0;
        // Keys go where the About window's focus is. (Space and Enter click a focused element, as they should.)
        const auto focus = [about] { return QApplication::focusWidget() ? QApplication::focusWidget() : about; };
        if (input == QLatin1String("keys")) {
            for (const char key : QByteArrayLiteral("movJNZ123"))
                QTest::keyClick(focus(), key);
        } else if (input == QLatin1String("control keys")) {
            for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Delete, Qt::Key_Backtab,
                                Qt::Key_Backspace, Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_Down})
                QTest::keyClick(focus(), key);
        } else if (input == QLatin1String("other buttons")) {
            for (QWidget *place : places) {
                QTest::mouseClick(place, Qt::RightButton);
                QTest::mouseClick(place, Qt::MiddleButton);
            }
        } else if (input == QLatin1String("dragged")) {
            // The link keeps the mouse until the release, wherever that is.
            QTest::mousePress(about->web, Qt::LeftButton);
            QTest::mouseRelease(about->web, Qt::LeftButton, {}, about->web->mapFrom(about, QPoint(20, 20)));
        } else {
            // The second click of a double click is a double click, not another click.
            // Through the window, as the platform delivers it: press, release, press and double click, release.
            QTest::mouseDClick(about->windowHandle(), Qt::LeftButton, {}, about->web->geometry().center());
            opened = 1;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_browser.opened.size(), opened);
        QVERIFY(guanyu::exists());
        QVERIFY(about->isVisible());
        QVERIFY(!w->isVisible());
        QCOMPARE(lookupState(), before);
        // The usual way back still works, and the lookup window is as it was.
        QTest::mouseClick(about->Label1, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guanyu::exists());
        QVERIFY(w->isVisible());
        QCOMPARE(lookupState(), before);
    }
};

QTEST_MAIN(BadInputTest)
#include "tst_model_badinput.moc"
