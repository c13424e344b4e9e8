// Text boxes: a single-line box with the key and change events of the window runtime, and a multi-line box.
#include "forms/TextBox.h"

#include "forms/Errors.h"
#include "forms/KeyCodes.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace forms {

namespace {

// How often the program has become the active one again, coming from another program or from the desktop (after
// a minimize). Qt counts the change before it moves the focus into the window.
int applicationActivations()
{
    static int count = 0;
    static const QMetaObject::Connection watch =
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                ++count;
        });
    Q_UNUSED(watch)
    return count;
}

} // namespace

TextBox::TextBox(QWidget *parent) : QLineEdit(parent)
{
    applicationActivations(); // starts counting
    setMaxLength(MaxLength);
    // textChanged is emitted synchronously inside setText() and inside the edit that caused it.
    connect(this, &QLineEdit::textChanged, this, &TextBox::Change);
}

void TextBox::setText(const QString &text)
{
    QLineEdit::setText(text);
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
    setCursorPosition(qMin(start, QLineEdit::text().size()));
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
    const int available = QLineEdit::text().size() - start;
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
    QMenu *menu = createStandardContextMenu();
    // The menu's Paste is known by QLineEdit's own (translated) text for it, shortcut aside.
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
        if (action->text().section(u'\t', 0, 0) == paste) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TextBox::pasteFirstLine);
        }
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

void TextBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The runtime raises GotFocus for focus moves within the program only: not when the box gets the focus back
    // because the user returns from another program or restores the minimized window.
    if (event->reason() == Qt::ActiveWindowFocusReason && m_activationsAtFocusOut >= 0 &&
        applicationActivations() != m_activationsAtFocusOut)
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
    m_activationsAtFocusOut = applicationActivations();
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

MultiLineTextBox::MultiLineTextBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the box, as it does in the runtime's multi-line boxes.
    setTabChangesFocus(true);
}

MultiLineTextBox::~MultiLineTextBox()
{
    // The kept documents go with the keeper; the box must not be left showing one of them meanwhile.
    setDocument(nullptr);
}

QString MultiLineTextBox::text() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

namespace {

QString plainText(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return plain;
}

} // namespace

void MultiLineTextBox::setText(const QString &text)
{
    // A write lays the whole text out again and leaves the caret at the start, the view at the top and no undo
    // history, and restarts the caret's blink. When the box shows the same text in just that state, without
    // the focus, the write would change nothing: the lookup writes each pane twice per typed letter, and once
    // more for every letter that keeps the entry.
    Kept *shown = keptShown();
    const bool showsText =
        shown ? shown->text == text && document()->revision() == shown->revision : toPlainText() == plainText(text);
    const QTextCursor cursor = textCursor();
    if (showsText && !hasFocus() && cursor.position() == 0 && !cursor.hasSelection() &&
        verticalScrollBar()->value() == 0 && horizontalScrollBar()->value() == 0 && !document()->isUndoAvailable() &&
        !document()->isRedoAvailable())
        return;
    if (shown && shown->text == text) {
        // The box shows this text's document, but the user has been in it: the text is written anew.
        setPlainText(plainText(text));
        shown->revision = document()->revision();
        return;
    }
    const QString before = QAccessible::isActive() ? toPlainText() : QString();
    setDocument(keptDocument(text));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // Its lines are laid out already, so nothing in the document asks for the repaint.
    viewport()->update();
    if (QAccessible::isActive()) {
        // The box's own notice of a change comes from edits of its document, and there were none.
        QAccessibleTextUpdateEvent update(this, 0, before, toPlainText());
        QAccessible::updateAccessibility(&update);
    }
}

QTextDocument *MultiLineTextBox::keptDocument(const QString &text)
{
    auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept &k) { return k.text == text; });
    if (kept == m_kept.end()) {
        if (m_kept.size() < KeptTexts) {
            auto *document = new QTextDocument(&m_keeper);
            document->setDocumentLayout(new QPlainTextDocumentLayout(document));
            m_kept.push_back({QString(), document, -1, -1});
        }
        kept = m_kept.end() - 1; // the least recently shown, when all are taken
        kept->text = text;
        kept->revision = -1;
    }
    std::rotate(m_kept.begin(), kept, kept + 1);
    Kept &shown = m_kept.front();
    QTextDocument *document = shown.document;
    // Filled anew when it is new, when the user has edited it since, or when the box's font has changed.
    if (document->revision() != shown.revision || document->defaultFont() != font()) {
        document->setUndoRedoEnabled(false);
        document->setDefaultFont(font());
        document->setDefaultTextOption(this->document()->defaultTextOption());
        document->setPlainText(plainText(text));
        document->setUndoRedoEnabled(true);
        document->setModified(false);
        shown.revision = document->revision();
        shown.width = -1;
    }
    if (shown.width != viewport()->width())
        layOut(shown);
    return document;
}

MultiLineTextBox::Kept *MultiLineTextBox::keptShown()
{
    const auto shown =
        std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept &k) { return k.document == document(); });
    return shown == m_kept.end() ? nullptr : &*shown;
}

void MultiLineTextBox::layOut(Kept &kept)
{
    if (!m_layoutOwner) {
        m_layoutOwner = std::make_unique<QPlainTextEdit>();
        m_layoutOwner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_layoutOwner->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The owner is never shown, so nothing but this sizes its viewport: the width the lines are laid out for.
    m_layoutOwner->viewport()->resize(viewport()->size());
    m_layoutOwner->setDocument(kept.document);
    kept.width = viewport()->width();
}

void MultiLineTextBox::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // The document shown is laid out for the new width; the others when they are shown again.
    Kept *shown = keptShown();
    if (shown && shown->width != viewport()->width())
        layOut(*shown);
}

} // namespace forms
