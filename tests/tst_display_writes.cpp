// Writes to the multi-line panes: a write that would change nothing is skipped, and nothing a user sees tells.
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>

#include "LookupFixture.h"

using namespace LookupFixture;

namespace {

// A text long enough to scroll in a pane of Text1's size, with lines that wrap.
QString longText()
{
    QString text;
    for (int line = 1; line <= 60; ++line)
        text += QStringLiteral("第%1行: 本指令将一个源操作数送到目的操作数中,即OPD<--OPS. MOV AX,BX\r\n").arg(line);
    return text;
}

// What a user can see of a pane or reach in it: the text, caret and selection, scroll positions, and what
// Undo and Redo would do.
QStringList stateOf(const forms::MultiLineTextBox &box)
{
    const QTextCursor cursor = box.textCursor();
    return {
        box.text(), QStringLiteral("caret %1, anchor %2").arg(cursor.position()).arg(cursor.anchor()),
        QStringLiteral("scrolled %1, %2").arg(box.verticalScrollBar()->value()).arg(box.horizontalScrollBar()->value()),
        QStringLiteral("undo %1, redo %2")
            .arg(box.document()->isUndoAvailable())
            .arg(box.document()->isRedoAvailable())};
}

QImage pixelsOf(forms::MultiLineTextBox &box)
{
    QCoreApplication::processEvents();
    return box.grab().toImage();
}

} // namespace

class DisplayWritesTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;
    // The search box's part: it has the focus while the panes are written.
    QLineEdit *m_elsewhere = nullptr;
    forms::MultiLineTextBox *m_written = nullptr;
    forms::MultiLineTextBox *m_box = nullptr;

    forms::MultiLineTextBox *pane()
    {
        auto *box = new forms::MultiLineTextBox(&m_host);
        box->setFont(forms::Runtime::font(QStringLiteral("宋体"), 9));
        box->resize(729, 337);
        box->show();
        return box;
    }

    // The pane as the plain write leaves it, without any skip: the state every write must end in.
    void writeWithoutSkip(forms::MultiLineTextBox *box, const QString &text)
    {
        QString plain = text;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        box->setPlainText(plain);
    }

private slots:
    void initTestCase()
    {
        forms::Runtime::start(*qApp);
        m_elsewhere = new QLineEdit(&m_host);
        m_host.resize(800, 800);
        m_host.show();
        m_host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_host));
    }

    void init()
    {
        m_written = pane();
        m_box = pane();
        m_elsewhere->setFocus();
    }

    void cleanup()
    {
        delete m_written;
        delete m_box;
    }

    void anIdenticalWriteAtRestIsSkippedUnseen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("long, scrolling") << longText();
        QTest::newRow("short") << QStringLiteral(" 标志传送指令 PUSHF \r\n\r\n 格式: PUSHF\r\n");
        QTest::newRow("empty") << QString();
    }

    void anIdenticalWriteAtRestIsSkippedUnseen()
    {
        QFETCH(QString, text);
        m_written->setText(text);
        m_box->setText(text);
        QSignalSpy changes(m_box, &QPlainTextEdit::textChanged);

        writeWithoutSkip(m_written, text);
        m_box->setText(text);

        QCOMPARE(changes.count(), 0);
        QCOMPARE(stateOf(*m_box), stateOf(*m_written));
        QCOMPARE(pixelsOf(*m_box), pixelsOf(*m_written));
    }

    // Whatever the user did in the pane, a write of the same text still puts it back as a write leaves it.
    void aWriteAfterTheUserWasInThePaneStillResetsIt_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("scrolled down") << "scroll";
        QTest::newRow("caret moved") << "caret";
        QTest::newRow("text selected") << "select";
        QTest::newRow("edited") << "edit";
        QTest::newRow("edited and undone") << "undo";
        // Its caret blinks: a write starts the blink again, with the caret shown.
        QTest::newRow("still has the focus") << "focus";
    }

    void aWriteAfterTheUserWasInThePaneStillResetsIt()
    {
        QFETCH(QString, action);
        const QString text = longText();
        m_written->setText(text);
        writeWithoutSkip(m_written, text);
        m_box->setText(text);
        m_box->setFocus();
        QTextCursor cursor = m_box->textCursor();
        if (action == QLatin1String("scroll")) {
            m_box->verticalScrollBar()->setValue(m_box->verticalScrollBar()->maximum());
        } else if (action == QLatin1String("caret") || action == QLatin1String("select")) {
            cursor.setPosition(7, action == QLatin1String("caret") ? QTextCursor::MoveAnchor : QTextCursor::KeepAnchor);
            m_box->setTextCursor(cursor);
        } else if (action != QLatin1String("focus")) {
            QTest::keyClicks(m_box, QStringLiteral("ab"));
            if (action == QLatin1String("undo"))
                m_box->undo();
        }
        if (action != QLatin1String("focus")) {
            QVERIFY2(stateOf(*m_box) != stateOf(*m_written), "the action should have moved something");
            m_elsewhere->setFocus();
        }
        QSignalSpy changes(m_box, &QPlainTextEdit::textChanged);

        m_box->setText(text);

        QCOMPARE(changes.count(), 1);
        QCOMPARE(stateOf(*m_box), stateOf(*m_written));
        if (!m_box->hasFocus())
            QCOMPARE(pixelsOf(*m_box), pixelsOf(*m_written));
    }

    void thePanesAreWrittenOncePerLetterAndNotWithinAnEntry()
    {
        frmListSearch &w = freshWindow();
        w.txtSearch->setFocus(Qt::TabFocusReason);
        QSignalSpy text1(w.Text1, &QPlainTextEdit::textChanged);
        QSignalSpy text2(w.Text2, &QPlainTextEdit::textChanged);

        QTest::keyClick(w.txtSearch, 'M');
        QCOMPARE(w.txtSearch->text(), QStringLiteral("MOV"));
        QCOMPARE(text1.count(), 1);
        QCOMPARE(text2.count(), 1);

        QTest::keyClick(w.txtSearch, 'O');
        QCOMPARE(text1.count(), 1);
        QCOMPARE(text2.count(), 1);

        // The user has moved the caret in Text1: the next write of the same entry moves it back.
        QTextCursor cursor = w.Text1->textCursor();
        cursor.setPosition(5);
        w.Text1->setTextCursor(cursor);
        QTest::keyClick(w.txtSearch, 'V');
        QCOMPARE(text1.count(), 2);
        QCOMPARE(text2.count(), 1);
        QCOMPARE(w.Text1->textCursor().position(), 0);
        QCOMPARE(w.Text1->text(), entryTexts(QStringLiteral("MOV")).first);
    }
};

QTEST_MAIN(DisplayWritesTest)
#include "tst_display_writes.moc"
