// A multi-line text box with a vertical scroll bar, its text with the runtime's CR LF line breaks.
#pragma once

#include <QPlainTextEdit>

namespace forms {

class MultiLineTextBox : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MultiLineTextBox)

public:
    explicit MultiLineTextBox(QWidget *parent = nullptr);

    QString text() const;
    // Writing puts the caret at the start and the view at the top, and drops the undo history.
    void setText(const QString &text);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};

} // namespace forms
