// A multi-line text box with a vertical scroll bar, its text with the runtime's CR LF line breaks.
#include "forms/MultiLineTextBox.h"

#include "forms/QtTranslation.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace forms {

MultiLineTextBox::MultiLineTextBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the box, as it does in the runtime's multi-line boxes.
    setTabChangesFocus(true);
}

QString MultiLineTextBox::text() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void MultiLineTextBox::setText(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // A write lays the whole text out again and leaves the caret at the start, the view at the top and no undo
    // history, and restarts the caret's blink. When the box shows the same text in just that state, without
    // the focus, the write would change nothing: the lookup writes each pane twice per typed letter, and once
    // more for every letter that keeps the entry.
    const QTextCursor cursor = textCursor();
    if (!hasFocus() && cursor.position() == 0 && !cursor.hasSelection() && verticalScrollBar()->value() == 0 &&
        horizontalScrollBar()->value() == 0 && !document()->isUndoAvailable() && !document()->isRedoAvailable() &&
        toPlainText() == plain)
        return;
    setPlainText(plain);
}

void MultiLineTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt's edit menu, in the interface's language.
    useQtChineseTexts();
    QPlainTextEdit::contextMenuEvent(event);
}

} // namespace forms
