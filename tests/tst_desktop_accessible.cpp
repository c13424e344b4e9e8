// What assistive technology is told about both windows, asked through Qt's accessibility interface.
#include "about/guanyu.h"
#include "frame/BForm.h"
#include "lookup/FlatButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QRegularExpression>
#include <QSignalSpy>

#include "DesktopFixture.h"
#include "LinkCatcher.h"
#include "LookupFixture.h"

using namespace DesktopFixture;
using namespace LookupFixture;

namespace {

QAccessibleInterface *announced(QObject *object)
{
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

bool hasChinese(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
    return text.contains(han);
}

// The controls a user meets: named by their definition, shown, and not Qt's own parts of a control.
QList<QWidget *> controlsOf(QWidget &window)
{
    QList<QWidget *> controls{&window};
    for (QWidget *child : window.findChildren<QWidget *>()) {
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")) &&
            !child->isHidden())
            controls << child;
    }
    return controls;
}

} // namespace

class DesktopAccessibleTest : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;

    QWidget *lookupControl(const QString &name) { return name == w->objectName() ? w : w->findChild<QWidget *>(name); }

private slots:
    void initTestCase() { forms::Runtime::start(*qApp); }

    void init() { w = &freshWindow(); }

    void cleanup() { closeAboutWindow(); }

    void everyControlHasAChineseNameAndDescription_data()
    {
        QTest::addColumn<bool>("about");
        QTest::newRow("lookup window") << false;
        QTest::newRow("About window") << true;
    }

    void everyControlHasAChineseNameAndDescription()
    {
        QFETCH(bool, about);
        QWidget *window = w;
        if (about) {
            QTest::mouseClick(w->gy, Qt::LeftButton);
            QVERIFY(guanyu::exists());
            window = &guanyu::instance();
        }
        const QList<QWidget *> controls = controlsOf(*window);
        QVERIFY(controls.size() >= (about ? 4 : 10));
        for (QWidget *control : controls) {
            QAccessibleInterface *face = announced(control);
            QVERIFY2(face, qPrintable(control->objectName()));
            const QString name = face->text(QAccessible::Name);
            const QString description = face->text(QAccessible::Description);
            QVERIFY2(hasChinese(name), qPrintable(control->objectName() + QStringLiteral(": ") + name));
            QVERIFY2(hasChinese(description), qPrintable(control->objectName() + QStringLiteral(": ") + description));
        }
    }

    void controlsAreAnnouncedByNameAndRole_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::newRow("window") << QStringLiteral("frmListSearch") << QStringLiteral("Kestrava 8086 指令速查")
                                << QAccessible::Window;
        QTest::newRow("txtSearch") << QStringLiteral("txtSearch") << QStringLiteral("搜索框")
                                   << QAccessible::EditableText;
        QTest::newRow("lstSearch") << QStringLiteral("lstSearch") << QStringLiteral("助记符列表") << QAccessible::List;
        QTest::newRow("Text2") << QStringLiteral("Text2") << QStringLiteral("指令格式") << QAccessible::EditableText;
        QTest::newRow("Text1") << QStringLiteral("Text1") << QStringLiteral("指令说明") << QAccessible::EditableText;
        QTest::newRow("gy") << QStringLiteral("gy") << QStringLiteral("关于") << QAccessible::Button;
        QTest::newRow("Pclose") << QStringLiteral("Pclose") << QStringLiteral("关闭") << QAccessible::Button;
        QTest::newRow("Pmin") << QStringLiteral("Pmin") << QStringLiteral("最小化") << QAccessible::Button;
    }

    void controlsAreAnnouncedByNameAndRole()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        QAccessibleInterface *face = announced(lookupControl(control));
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), name);
        QCOMPARE(face->role(), role);
    }

    // A press through the accessibility interface is a click: the bar raises the button's event, and no
    // MouseDown that would start a window move.
    void titleBarButtonsPressLikeAClick_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Pmin") << QStringLiteral("Pmin");
        QTest::newRow("Pclose") << QStringLiteral("Pclose");
    }

    void titleBarButtonsPressLikeAClick()
    {
        QFETCH(QString, button);
        QSignalSpy minimize(w->BForm1, &BForm::MinClick);
        QSignalSpy close(w->BForm1, &BForm::CloseClick);
        QSignalSpy moves(w->BForm1, &BForm::MouseDown);
        QAccessibleActionInterface *actions = announced(lookupControl(button))->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Qt's button shows the press for a moment before it clicks.
        QTRY_COMPARE(minimize.count() + close.count(), 1);
        QCOMPARE(minimize.count(), button == QLatin1String("Pmin") ? 1 : 0);
        QCOMPARE(close.count(), button == QLatin1String("Pclose") ? 1 : 0);
        QCOMPARE(moves.count(), 0);
        if (button == QLatin1String("Pclose"))
            QVERIFY(!frmListSearch::exists());
        else
            QCOMPARE(w->formWindowState(), 1);
    }

    // A window opening is announced as one: its role is a window's, not a plain widget's client area.
    void theAboutWindowIsAnnouncedAsAWindow()
    {
        QTest::mouseClick(w->gy, Qt::LeftButton);
        QAccessibleInterface *face = announced(&guanyu::instance());
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Window);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("关于"));
    }

    // The About window's picture, credits and link act as buttons: announced as buttons, their press is a click.
    void aboutElementsPressLikeAClick_data()
    {
        QTest::addColumn<QString>("element");
        QTest::newRow("Image1") << QStringLiteral("Image1");
        QTest::newRow("Label1") << QStringLiteral("Label1");
        QTest::newRow("web") << QStringLiteral("web");
    }

    void aboutElementsPressLikeAClick()
    {
        QFETCH(QString, element);
        LinkCatcher browser;
        QTest::mouseClick(w->gy, Qt::LeftButton);
        QVERIFY(guanyu::exists());
        QAccessibleInterface *face = announced(guanyu::instance().findChild<QWidget *>(element));
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Button);
        QAccessibleActionInterface *actions = face->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        if (element == QLatin1String("web")) {
            QTRY_COMPARE(browser.opened.size(), 1);
            QCOMPARE(browser.opened.first(), QUrl(QStringLiteral("https://www.example.com")));
            QVERIFY(guanyu::exists());
        } else {
            QTRY_VERIFY(!guanyu::exists());
            QVERIFY(w->isVisible());
        }
    }

    void theAboutLinkIsAnnouncedWithItsAddress()
    {
        QTest::mouseClick(w->gy, Qt::LeftButton);
        QAccessibleInterface *face = announced(guanyu::instance().web);
        QVERIFY(face);
        QVERIFY(face->text(QAccessible::Name).contains(guanyu::instance().web->text()));
    }
};

QTEST_MAIN(DesktopAccessibleTest)
#include "tst_desktop_accessible.moc"
