// A single-line text box with the key and change events of the window runtime.
#include "forms/TextBox.h"

#include "forms/AccessibleWindow.h"
#include "forms/Errors.h"
#include "forms/KeyCodes.h"
#include "forms/QtTranslation.h"
#include "forms/Runtime.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace forms {

namespace {

// Qt's accessible line edit, but with its text as one run of attributes: Qt's gives each offset a run of its own
// that ends where it starts, and a screen reader that speaks a line run by run (Orca 43, splitting by language)
// leaves the last character out, "JN" for JNZ.
class AccessibleTextBox : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleTextBox(TextBox &box) : QAccessibleWidget(&box, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box().text();
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value)
            box().setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !box().isReadOnly();
        state.readOnly = box().isReadOnly();
        state.selectableText = true;
        return state;
    }

    // Text
    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index == 0 && box().hasSelectedText()) {
            *startOffset = box().selectionStart();
            *endOffset = box().selectionEnd();
        }
    }
    int selectionCount() const override { return box().hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { box().deselect(); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        box().setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return box().cursorPosition(); }
    void setCursorPosition(int position) override { box().setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        return box().text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(box().text().size()); }
    QRect characterRect(int offset) const override
    {
        // Measured from the caret's place, without moving the caret (which would drop the selection).
        const QString text = box().text();
        const QFontMetrics metrics = box().fontMetrics();
        QRect rect = box().inputMethodQuery(Qt::ImCursorRectangle).toRect();
        rect.translate(metrics.horizontalAdvance(text.left(offset)) -
                           metrics.horizontalAdvance(text.left(box().cursorPosition())),
                       0);
        rect.setWidth(metrics.horizontalAdvance(text.mid(offset, 1)));
        return QRect(box().mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override { return box().cursorPositionAt(box().mapFromGlobal(point)); }
    void scrollToSubstring(int, int endIndex) override { box().setCursorPosition(endIndex); }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Editable text
    void deleteText(int startOffset, int endOffset) override
    {
        box().setSelection(startOffset, endOffset - startOffset);
        box().del();
    }
    void insertText(int offset, const QString &text) override
    {
        box().setCursorPosition(offset);
        box().insert(text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        box().setSelection(startOffset, endOffset - startOffset);
        box().insert(text);
    }

private:
    TextBox &box() const { return *static_cast<TextBox *>(widget()); }
};

QAccessibleInterface *textBoxes(const QString &, QObject *object)
{
    auto *box = qobject_cast<TextBox *>(object);
    return box ? new AccessibleTextBox(*box) : nullptr;
}

} // namespace

TextBox::TextBox(QWidget *parent) : QLineEdit(parent)
{
    static const bool accessible = [] {
        QAccessible::installFactory(textBoxes);
        return true;
    }();
    Q_UNUSED(accessible)
    setMaxLength(MaxLength);
    // textChanged is emitted synchronously inside setText() and inside the edit that caused it.
    connect(this, &QLineEdit::textChanged, this, &TextBox::Change);
}

void TextBox::writeText(const QString &text)
{
    const bool same = QLineEdit::text() == text.left(MaxLength);
    setText(text);
    if (same)
        emit Change();
    // The runtime leaves the caret at the start after a write; QLineEdit leaves it at the end.
    if (QLineEdit::text() == text.left(MaxLength))
        setCursorPosition(0);
}

int TextBox::selStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TextBox::setSelStart(int start)
{
    if (start < 0)
        throw InvalidPropertyValue("Invalid property value: SelStart");
    setCursorPosition(qMin(start, text().size()));
}

int TextBox::selLength() const
{
    return hasSelectedText() ? selectionLength() : 0;
}

void TextBox::setSelLength(int length)
{
    if (length < 0)
        throw InvalidPropertyValue("Invalid property value: SelLength");
    const int start = selStart();
    const int available = text().size() - start;
    const int clamped = qMin(length, available);
    if (clamped == 0)
        setCursorPosition(start);
    else
        setSelection(start, clamped);
}

bool TextBox::event(QEvent *event)
{
    // QLineEdit drops the selection of an unfocused box when its window is activated again; the runtime's box
    // keeps it, so the window comes back from the About window exactly as it was.
    if (event->type() == QEvent::WindowActivate && !hasFocus())
        return QWidget::event(event);
    return QLineEdit::event(event);
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(windowsKeyCode(event), shiftState(event->modifiers()));
    const int character = windowsCharCode(event);
    if (character >= 0)
        emit KeyPress(character);
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteFirstLine();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    useQtChineseTexts();
    QMenu *menu = createStandardContextMenu();
    // Qt's Paste would take the whole clipboard: it gives way to one of the box's own, with the same text, in
    // whatever language Qt's translation gives it, and the object name the multi-line box's Paste has.
    for (QAction *action : menu->actions()) {
        if (action->text().section(u'\t', 0, 0) != QCoreApplication::translate("QLineEdit", "&Paste"))
            continue;
        auto *paste = new QAction(action->icon(), action->text(), menu);
        paste->setObjectName(QStringLiteral("edit-paste"));
        paste->setEnabled(action->isEnabled());
        connect(paste, &QAction::triggered, this, &TextBox::pasteFirstLine);
        menu->insertAction(action, paste);
        menu->removeAction(action);
        delete action;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TextBox::pasteFirstLine()
{
    // The runtime's single-line box takes a pasted text up to its first line break, and the clipboard's text
    // ends at a NUL; QLineEdit would take it all.
    QString text = QGuiApplication::clipboard()->text();
    const auto ends = [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\0'; };
    text.truncate(std::find_if(text.cbegin(), text.cend(), ends) - text.cbegin());
    if (!text.isEmpty() || hasSelectedText())
        insert(text);
}

void TextBox::reportCompletion()
{
    if (hasFocus() && !hasSelectedText())
        announce(*this, text());
}

void TextBox::focusInEvent(QFocusEvent *event)
{
    // Qt reports the focus once the box has taken it, after GotFocus has selected the text: a screen reader would
    // say the selection first and then, the box being its focus already, never the box's name and role.
    reportFocusNow(*this);
    QLineEdit::focusInEvent(event);
    // The runtime raises GotFocus for focus moves within the program only: not when the box gets the focus back
    // because the user returns from another program or restores the minimized window.
    if (event->reason() == Qt::ActiveWindowFocusReason && m_activationsAtFocusOut >= 0 &&
        Runtime::activations() != m_activationsAtFocusOut)
        return;
    emit GotFocus();
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    // Likewise QLineEdit deselects when the focus leaves; the runtime's box keeps its selection.
    const bool selected = hasSelectedText();
    const int start = selectionStart();
    const int length = selectionLength();
    const bool caretAtStart = cursorPosition() == start;
    QLineEdit::focusOutEvent(event);
    if (selected && !hasSelectedText()) {
        if (caretAtStart)
            setSelection(start + length, -length);
        else
            setSelection(start, length);
    }
    m_activationsAtFocusOut = Runtime::activations();
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    // An input method's commit arrives on Windows as a key (VK_PROCESSKEY) and its characters.
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        emit KeyDown(KeyProcess, 0);
        emit KeyPress(commit.at(0).unicode());
    }
    QLineEdit::inputMethodEvent(event);
}

} // namespace forms
