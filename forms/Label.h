// A label of the runtime, showing a text or a picture, with the Click event.
#pragma once

#include "forms/ClickTracker.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>

namespace forms {

// Text is shown as plain text, top-left, unwrapped and clipped to the label, as the runtime's labels are. The
// program's labels all take clicks, so a label is a Qt button underneath: assistive technology announces it as
// one, and its press action is a click. It looks and takes input as the runtime's label does, never as a button:
// its text is plain, an ampersand is shown and never taken for a shortcut.
class Label : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Label)

public:
    explicit Label(QWidget *parent = nullptr);

    // Shows a picture of the definitions, in its version for the label's device-pixel ratio (Densities.h).
    void setPicture(const QString &resource);
    // The picture in the layout's own version (density 1); null for a text label.
    QPixmap pixmap() const;

    // The distance of the text's lines in twips, the line height of the font the layout was made with;
    // 0 leaves it to Qt, which spaces lines by the tallest fallback face on them and may need more room.
    int lineHeight() const { return m_lineHeight; }
    void setLineHeight(int twips);

signals:
    // Also raised by Space or Enter while the label has the focus, for a label given a focus policy.
    void Click();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void paintLines(QPainter &painter);

    ClickTracker m_click;
    QIcon m_picture;
    int m_lineHeight = 0;
    // A focus that came from the keyboard is shown; the one a window gives on showing is not, so that the
    // window looks as laid out until the user tabs.
    bool m_showFocus = false;
};

} // namespace forms
