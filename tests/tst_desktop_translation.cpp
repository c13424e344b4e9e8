// Qt's own texts in Chinese: the edit menus of the search box and the panes, under an English locale, loaded
// when the first menu is asked for and in it already.
#include "forms/QtTranslation.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "LookupFixture.h"

using namespace LookupFixture;

namespace {

// The texts of a menu's actions, without their shortcuts and accelerators ("粘贴(&P)" is 粘贴).
QStringList texts(const QMenu &menu)
{
    static const QRegularExpression accelerator(QStringLiteral("\\(&\\w\\)$|&"));
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0).remove(accelerator);
    }
    return texts;
}

} // namespace

class DesktopTranslationTest : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;

private slots:
    void initTestCase()
    {
        // CTest runs this under LANG=C: the system's locale asks for English.
        QCOMPARE(QLocale::system().language(), QLocale::C);
        QVERIFY2(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm"),
                 "qtbase_zh_CN.qm not found: install qt6-translations-l10n");
        // As the program does: nothing is loaded until a menu is asked for.
        forms::installQtChineseTextsBeforeFirstMenu(*qApp);
        forms::Runtime::start(*qApp);
    }

    void init() { w = &freshWindow(); }

    // Asked for by the keyboard's menu key on a pane: the menu that opens is already in Chinese.
    void theFirstMenuIsChineseThoughNothingWasLoadedBefore()
    {
        QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QStringLiteral("&Copy"));
        QWidget *pane = w->Text1;
        pane->setFocus();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), pane->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(pane, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QStringList shown = texts(*menu);
        menu->close();
        QVERIFY2(shown.contains(QString::fromUtf8("复制")), qPrintable(shown.join(u'|')));
        QVERIFY2(!shown.contains(QStringLiteral("Copy")), qPrintable(shown.join(u'|')));
    }

    void editMenusAreChinese_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("txtSearch") << QStringLiteral("txtSearch");
        QTest::newRow("Text2") << QStringLiteral("Text2");
        QTest::newRow("Text1") << QStringLiteral("Text1");
    }

    void editMenusAreChinese()
    {
        QFETCH(QString, control);
        QWidget *widget = w->findChild<QWidget *>(control);
        QVERIFY(widget);
        std::unique_ptr<QMenu> menu;
        if (auto *line = qobject_cast<QLineEdit *>(widget))
            menu.reset(line->createStandardContextMenu());
        else if (auto *pane = qobject_cast<QPlainTextEdit *>(widget))
            menu.reset(pane->createStandardContextMenu());
        QVERIFY(menu);
        const QStringList shown = texts(*menu);
        for (const char *english : {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"})
            QVERIFY2(!shown.contains(QLatin1String(english)), qPrintable(shown.join(u'|')));
        for (const char *chinese : {"撤消", "重做", "剪切", "复制", "粘贴", "删除", "全选"})
            QVERIFY2(shown.contains(QString::fromUtf8(chinese)), qPrintable(shown.join(u'|')));
    }

    // The paste rule (the first line only) holds for the translated menu's 粘贴 too.
    void translatedPasteTakesTheFirstLine()
    {
        QApplication::clipboard()->setText(QStringLiteral("JNZ\nMOV"));
        QLineEdit *box = w->txtSearch;
        box->setFocus();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(box, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *paste = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text().startsWith(QString::fromUtf8("粘贴")))
                paste = action;
        }
        QVERIFY2(paste, qPrintable(texts(*menu).join(u'|')));
        paste->trigger();
        menu->close();
        QCOMPARE(box->text(), QStringLiteral("JNZ"));
    }
};

QTEST_MAIN(DesktopTranslationTest)
#include "tst_desktop_translation.moc"
