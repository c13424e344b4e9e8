// A single-line text box with the key and change events of the window runtime.
#pragma once

#include <QLineEdit>

namespace forms {

// A single-line text box. Its events come in the runtime's order: KeyDown, KeyPress (only for keys that
// deliver a character), then Change. Change is raised inside whatever changes the text, QLineEdit's own
// setText() included, so a handler that writes the text again runs nested inside the first Change.
class TextBox : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextBox)

public:
    // The longest text the box holds: the runtime's lengths are 16-bit.
    static constexpr int MaxLength = 32767;

    explicit TextBox(QWidget *parent = nullptr);

    // The runtime's write of the whole text: it raises Change also when the text stays the same (QLineEdit's
    // setText() raises it only for a change), and puts the caret at 0.
    void writeText(const QString &text);

    // The selection: its start (the caret when nothing is selected) and its length. Setting the start drops
    // the selection; setting the length selects from the start. Out-of-range values raise InvalidPropertyValue.
    int selStart() const;
    void setSelStart(int start);
    int selLength() const;
    void setSelLength(int length);

    // Tells a screen reader the text the program has just completed in the focused box. One with a selected tail
    // it hears from the text's own change, as text the program inserted; one that leaves nothing selected it would
    // take for the echo of the key, so that one is announced.
    void reportCompletion();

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

} // namespace forms
