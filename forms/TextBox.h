// Text boxes: a single-line box with the key and change events of the window runtime, and a multi-line box.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>
#include <vector>

namespace forms {

// A single-line text box. Its events come in the runtime's order: KeyDown, KeyPress (only for keys that
// deliver a character), then Change. Change is raised inside whatever changes the text, a write by the
// program included, so a handler that writes the text again runs nested inside the first Change.
class TextBox : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextBox)

public:
    // The longest text the box holds: the runtime's lengths are 16-bit.
    static constexpr int MaxLength = 32767;

    explicit TextBox(QWidget *parent = nullptr);

    // The whole text; writing it raises Change (unless the text stays the same) and puts the caret at 0.
    QString text() const { return QLineEdit::text(); }
    void setText(const QString &text);

    // The selection: its start (the caret when nothing is selected) and its length. Setting the start drops
    // the selection; setting the length selects from the start. Out-of-range values raise InvalidPropertyValue.
    int selStart() const;
    void setSelStart(int start);
    int selLength() const;
    void setSelLength(int length);

signals:
    void Change();
    void GotFocus();
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Ctrl+V, Shift+Insert and the context menu's Paste.
    void pasteFirstLine();

    // The program's count of activations when the box last lost the focus; -1 before that.
    int m_activationsAtFocusOut = -1;
};

// A multi-line text box with a vertical scroll bar. Its text uses CR LF line breaks, as the runtime's does.
class MultiLineTextBox : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MultiLineTextBox)

public:
    explicit MultiLineTextBox(QWidget *parent = nullptr);

    ~MultiLineTextBox() override;

    QString text() const;
    // Writing puts the caret at the start and the view at the top, and drops the undo history.
    void setText(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // A document holding a text the box showed lately, laid out for the box. Showing that text again swaps
    // the document back in with its lines as they are, instead of laying the text out anew.
    struct Kept
    {
        QString text; // as written, with CR LF
        QTextDocument *document;
        int revision; // the document's revision when it last held just the text
        int width;    // the width its lines were laid out for
    };
    static constexpr std::size_t KeptTexts = 8;

    QTextDocument *keptDocument(const QString &text);
    // The kept document the box shows, if it shows one.
    Kept *keptShown();
    // Lays the kept document out for the box's width, with the layout owner as its first box.
    void layOut(Kept &kept);

    std::vector<Kept> m_kept; // most recently shown first
    // The kept documents' owner: the box would delete a document it owned when swapping it out.
    QObject m_keeper;
    // A box that is never shown, the first to show every kept document. Qt lays out a document anew whenever
    // the first box that showed it takes it again; to any other box no wider it is handed as it is laid out.
    std::unique_ptr<QPlainTextEdit> m_layoutOwner;
};

} // namespace forms
