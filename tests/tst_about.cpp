// Tests of the About button and the About window: layout, texts, the round trip, the link, reopening, closing.
#include "about/guanyu.h"
#include "about/guanyuDefinition.h"
#include "forms/Label.h"
#include "forms/Twips.h"
#include "lookup/FlatButton.h"
#include "lookup/frmListSearchDefinition.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>
#include <QWindow>

#include "LinkCatcher.h"
#include "LookupFixture.h"

using namespace LookupFixture;

namespace {

// What the round trip must leave as it was.
struct LookupState
{
    QString text;
    int selStart;
    int selLength;
    int listIndex;
    int listCount;
    QString text1;
    QString text2;
    qint16 searchMode;
    qint16 caretPos;
    qint16 completionAllowed;

    static LookupState of(const frmListSearch &w)
    {
        return {w.txtSearch->text(),
                w.txtSearch->selStart(),
                w.txtSearch->selLength(),
                w.lstSearch->listIndex(),
                w.lstSearch->listCount(),
                w.Text1->text(),
                w.Text2->text(),
                w.listSearch().state().SearchMode,
                w.listSearch().state().CaretPos,
                w.listSearch().state().CompletionAllowed};
    }

    bool operator==(const LookupState &) const = default;
};

char *toString(const LookupState &s)
{
    return qstrdup(qPrintable(QStringLiteral("text %1 sel %2+%3 item %4 of %5, panes %6/%7 chars, state %8 %9 %10")
                                  .arg(s.text)
                                  .arg(s.selStart)
                                  .arg(s.selLength)
                                  .arg(s.listIndex)
                                  .arg(s.listCount)
                                  .arg(s.text1.size())
                                  .arg(s.text2.size())
                                  .arg(s.searchMode)
                                  .arg(s.caretPos)
                                  .arg(s.completionAllowed)));
}

bool encodesInGbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    QStringDecoder decoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    return encoder.isValid() && !encoder.hasError() && decoder.decode(bytes) == text;
}

void deleteUnloadedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class AboutTest : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;

    guanyu *openAbout()
    {
        QTest::mouseClick(w->gy, Qt::LeftButton);
        if (!guanyu::exists())
            return nullptr;
        guanyu *about = &guanyu::instance();
        if (!QTest::qWaitForWindowExposed(about))
            return nullptr;
        return about;
    }

    // A spot of the About window's own background, between the picture and the credits.
    static QPoint background() { return {forms::toPixels(guanyuDefinition::Image1.geometry.width) + 2, 100}; }

    void verifyBackAtTheLookupWindow()
    {
        deleteUnloadedWindows();
        QVERIFY(!guanyu::exists());
        QVERIFY(frmListSearch::exists());
        QCOMPARE(&frmListSearch::instance(), w);
        QVERIFY(w->isVisible());
        QCOMPARE(forms::Form::loadedCount(), 1);
    }

private slots:
    void initTestCase() { forms::Runtime::start(*qApp); }

    void init()
    {
        if (guanyu::exists())
            guanyu::instance().unload();
        w = &freshWindow();
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void theAboutButtonHasItsSettingsAndComesLastByTab()
    {
        FlatButton *gy = w->findChild<FlatButton *>(QStringLiteral("gy"));
        QVERIFY(gy);
        QCOMPARE(gy->geometry(), QRect(408, 40, 65, 20));
        QCOMPARE(gy->text(), QStringLiteral("关 于"));
        QCOMPARE(gy->palette().color(QPalette::Button), QColor(157, 157, 161));
        const QFont song = forms::Runtime::font(QStringLiteral("宋体"), 9);
        QCOMPARE(gy->font().family(), song.family());
        QCOMPARE(gy->font().pointSizeF(), 9.0);

        w->txtSearch->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->txtSearch, Qt::Key_Tab);
        QVERIFY(gy->hasFocus());
        for (QWidget *next = gy->nextInFocusChain(); next != w; next = next->nextInFocusChain())
            QVERIFY2(!(next->focusPolicy() & Qt::TabFocus), qPrintable(next->objectName() + " comes after gy"));
    }

    void theAboutButtonLooksPressedWhileHeld()
    {
        const QPoint corner(3, 3);
        const QColor up = w->gy->grab().toImage().pixelColor(corner);
        w->gy->setDown(true);
        const QColor down = w->gy->grab().toImage().pixelColor(corner);
        w->gy->setDown(false);
        QCOMPARE(up, QColor(157, 157, 161));
        QVERIFY(down.lightness() < up.lightness());
    }

    void theAboutWindowHasItsLayout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QColor>("foreColor");

        QTest::newRow("Image1") << "Image1" << QRect(0, 0, 193, 197) << QColor();
        QTest::newRow("Label1") << "Label1" << QRect(200, 8, 201, 137) << QColor(255, 0, 0);
        QTest::newRow("web") << "web" << QRect(304, 160, 97, 17) << QColor(255, 0, 0);
    }

    void theAboutWindowHasItsLayout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QColor, foreColor);

        guanyu *about = openAbout();
        QVERIFY(about);
        QCOMPARE(about->objectName(), QStringLiteral("guanyu"));
        QCOMPARE(about->windowTitle(), QStringLiteral("关于..."));
        QCOMPARE(about->size(), QSize(408, 197));
        QVERIFY(about->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!about->testAttribute(Qt::WA_SetWindowIcon));
        QCOMPARE(about->grab().toImage().pixelColor(background()), QColor(Qt::black));

        auto *element = about->findChild<forms::Label *>(name);
        QVERIFY(element);
        QCOMPARE(element->geometry(), geometry);
        // Neither label stores a font.
        QCOMPARE(element->font(), about->font());
        if (foreColor.isValid()) {
            QCOMPARE(element->palette().color(QPalette::WindowText), foreColor);
            QCOMPARE(element->palette().color(QPalette::Window), QColor(Qt::black));
        }
    }

    void theCreditsHaveTheirElevenLineForm()
    {
        guanyu *about = openAbout();
        QVERIFY(about);
        const QString credits = about->Label1->text();
        QCOMPARE(credits.count(QStringLiteral("\r\n")), 10);
        QCOMPARE(credits.count(u'\n'), 10);
        const QStringList lines = credits.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 11);

        QVERIFY(lines[0].startsWith(QStringLiteral("稱 呼：")) && lines[0].endsWith(QStringLiteral(" ,")));
        QVERIFY(lines[0].size() > QStringLiteral("稱 呼： ,").size());
        QVERIFY(lines[2].startsWith(QStringLiteral("Ｑ ｑ：")) && lines[2].endsWith(QStringLiteral(" ,")));
        QVERIFY(lines[2].size() > QStringLiteral("Ｑ ｑ： ,").size());
        for (int empty : {1, 3, 6})
            QVERIFY2(lines[empty].isEmpty(), qPrintable(QString::number(empty + 1)));
        for (int ornament : {4, 5}) {
            const QString line = lines[ornament];
            QVERIFY(line.startsWith(u'\u3000'));
            const QString drawing = QString(line).remove(u'\u3000');
            QVERIFY(!drawing.isEmpty());
            for (QChar c : drawing)
                QVERIFY2(c.unicode() >= 0x2500 && c.unicode() <= 0x257F, qPrintable(line));
        }
        for (int verse = 7; verse < 11; ++verse) {
            QVERIFY2(lines[verse].startsWith(QStringLiteral("　　﹥＞-, ")), qPrintable(lines[verse]));
            QVERIFY2(lines[verse].endsWith(QStringLiteral(".,")), qPrintable(lines[verse]));
            QVERIFY(lines[verse].size() > QStringLiteral("　　﹥＞-, .,").size());
        }

        QCOMPARE(about->web->text(), QStringLiteral("www.example.com"));
        QCOMPARE(about->web->text().size(), 15);
    }

    void theTextsFitTheirLabels()
    {
        guanyu *about = openAbout();
        QVERIFY(about);
        for (forms::Label *label : {about->Label1, about->web}) {
            const QFontMetrics metrics(label->font());
            const QStringList lines = label->text().split(QStringLiteral("\r\n"));
            QVERIFY(label->lineHeight() > 0);
            QVERIFY2(forms::toPixels(lines.size() * label->lineHeight()) <= label->height(),
                     qPrintable(label->objectName()));
            for (const QString &line : lines)
                QVERIFY2(metrics.horizontalAdvance(line) <= label->width(), qPrintable(line));
        }
    }

    void everyTextEncodesInGbk()
    {
        guanyu *about = openAbout();
        QVERIFY(about);
        for (const QString &text : {about->windowTitle(), about->Label1->text(), about->web->text(), w->gy->text()})
            QVERIFY2(encodesInGbk(text), qPrintable(text));
    }

    void thePictureIsARedToned191By195Jpeg()
    {
        guanyu *about = openAbout();
        QVERIFY(about);
        const QImage picture = about->Image1->pixmap().toImage();
        QCOMPARE(picture.size(), QSize(191, 195));
        QCOMPARE(about->Image1->grab().toImage().pixelColor(20, 20), picture.pixelColor(20, 20));
        qint64 red = 0;
        qint64 green = 0;
        qint64 blue = 0;
        for (int y = 0; y < picture.height(); y += 3) {
            for (int x = 0; x < picture.width(); x += 3) {
                const QColor c = picture.pixelColor(x, y);
                red += c.red();
                green += c.green();
                blue += c.blue();
            }
        }
        QVERIFY(red > 3 * green && red > 3 * blue);
    }

    void aClickOnTheWindowReturnsToTheLookupWindowAsItWas_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("background") << "guanyu";
        QTest::newRow("picture") << "Image1";
        QTest::newRow("credits") << "Label1";
    }

    void aClickOnTheWindowReturnsToTheLookupWindowAsItWas()
    {
        QFETCH(QString, target);

        w->txtSearch->setFocus(Qt::MouseFocusReason);
        type(w->txtSearch, QStringLiteral("LOO"));
        QCOMPARE(w->txtSearch->text(), QStringLiteral("LOOP"));
        QVERIFY(!w->Text1->text().isEmpty());
        // Pressing the button takes the focus first; from then on nothing may change, and the focus must come
        // back to the button, not to the search box, whose GotFocus would select its text.
        w->gy->setFocus(Qt::MouseFocusReason);
        const LookupState before = LookupState::of(*w);
        QCOMPARE(before.listCount, 116);

        guanyu *about = openAbout();
        QVERIFY(about);
        QVERIFY(!w->isVisible());
        QVERIFY(about->isVisible());
        QCOMPARE(LookupState::of(*w), before);

        if (target == about->objectName())
            QTest::mouseClick(about, Qt::LeftButton, {}, background());
        else
            QTest::mouseClick(about->findChild<QWidget *>(target), Qt::LeftButton);
        verifyBackAtTheLookupWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(w->gy->hasFocus());
        QCOMPARE(LookupState::of(*w), before);
    }

    void aPressReleasedElsewhereIsNoClick()
    {
        guanyu *about = openAbout();
        QVERIFY(about);
        QTest::mousePress(about->Label1, Qt::LeftButton);
        QTest::mouseRelease(about->Label1, Qt::LeftButton, {}, QPoint(-5, -5));
        QTest::mouseClick(about, Qt::RightButton, {}, background());
        deleteUnloadedWindows();
        QVERIFY(guanyu::exists());
        QVERIFY(about->isVisible());
        QVERIFY(!w->isVisible());
    }

    void anAmpersandInALabelIsNoShortcut()
    {
        guanyu *about = openAbout();
        QVERIFY(about);
        QSignalSpy clicks(about->Label1, &forms::Label::Click);
        // Through Qt's own write, which would make Alt+Q the label's click.
        static_cast<QAbstractButton *>(about->Label1)->setText(QStringLiteral("&Q"));
        QTest::keyClick(about, Qt::Key_Q, Qt::AltModifier);
        QCOMPARE(clicks.count(), 0);
        QVERIFY(guanyu::exists());
        QVERIFY(about->isVisible());
    }

    void theLinkHandsTheAddressToTheDesktopOnEveryClick()
    {
        LinkCatcher browser;
        guanyu *about = openAbout();
        QVERIFY(about);

        QTest::mouseClick(about->web, Qt::LeftButton);
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com"))});
        QTest::mouseClick(about->web, Qt::LeftButton);
        QCOMPARE(browser.opened.size(), 2);
        QCOMPARE(browser.opened.last(), QUrl(QStringLiteral("https://www.example.com")));

        deleteUnloadedWindows();
        QVERIFY(guanyu::exists());
        QCOMPARE(&guanyu::instance(), about);
        QVERIFY(about->isVisible());
        QVERIFY(!w->isVisible());
    }

    void aSecondOpeningMakesANewCentredWindow()
    {
        // 1024 x 768 pixels: Left (15360 - 6120) / 2 = 4620; Top (11520 - 2955) / 2 = 4282.5, to even 4282,
        // which is pixel 285 (4283 would have been 286).
        const QPoint centred(308, 285);
        QPointer<guanyu> first = openAbout();
        QVERIFY(first);
        QCOMPARE(first->pos(), centred);
        first->move(0, 0);
        QTest::mouseClick(first->Label1, Qt::LeftButton);
        verifyBackAtTheLookupWindow();
        QVERIFY(first.isNull());

        guanyu *second = openAbout();
        QVERIFY(second);
        QCOMPARE(second->pos(), centred);
        QCOMPARE(forms::Form::loadedCount(), 2);
    }

    // The return is the opener's: a lookup window unloaded while the About window was open is loaded anew.
    void theReturnLoadsTheLookupWindowAgainIfItWasUnloaded()
    {
        guanyu *about = openAbout();
        QVERIFY(about);
        QPointer<frmListSearch> old = w;
        w->unload();
        deleteUnloadedWindows();
        QVERIFY(old.isNull());
        QVERIFY(!frmListSearch::exists());
        QTest::mouseClick(about->Label1, Qt::LeftButton);
        QVERIFY(frmListSearch::exists());
        w = &frmListSearch::instance();
        QVERIFY(w->isVisible());
        QCOMPARE(w->lstSearch->listCount(), 116);
        deleteUnloadedWindows();
        QVERIFY(!guanyu::exists());
        QCOMPARE(forms::Form::loadedCount(), 1);
    }

    void aCloseByTheWindowSystemReturnsToTheLookupWindow()
    {
        const LookupState before = LookupState::of(*w);
        guanyu *about = openAbout();
        QVERIFY(about);
        // What the desktop sends on Alt+F4 or its close button.
        QCloseEvent close;
        QCoreApplication::sendEvent(about->windowHandle(), &close);
        verifyBackAtTheLookupWindow();
        QCOMPARE(LookupState::of(*w), before);

        QVERIFY(openAbout());
    }
};

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
