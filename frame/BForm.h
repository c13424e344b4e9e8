// The title-bar control BForm: a skinned title bar with close and minimize buttons for a window without a frame.
#pragma once

#include "forms/UserControl.h"

class QLabel;

namespace forms {
class Form;
class PictureBox;
} // namespace forms

// It draws nothing of its own making: the bar is copied from the skin in PP and the caption printed on it. It
// closes, minimizes and moves nothing itself; the host does that in its handlers of the four events.
class BForm : public forms::UserControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BForm)

public:
    // Created without stored settings: back colour 14346732, caption "NewForm", nothing painted before the
    // first resize.
    explicit BForm(QWidget *parent = nullptr);

    // The back colour as a signed decimal number. A write converts the text (TypeMismatch, Overflow; nothing
    // changes then), repaints the bar and marks "BackColor" changed, also when the value stays the same.
    QString BackColor() const;
    void setBackColor(const QString &New_BackColor);

    // Any text, the empty one too. A write repaints the bar and marks "Caption" changed.
    QString caption() const;
    void setCaption(const QString &New_caption);

    // Hides Pmin for good and paints plain bar over its glyph, until the next repaint brings the glyph back.
    void Nomin();
    // Paints the host's side and bottom frame on the host's own surface.
    void Printform(forms::Form &frm);

signals:
    // A press on the bar's own surface (not on a button): button 1 left, 2 right, 4 middle; shift 1 Shift,
    // 2 Ctrl, 4 Alt; X and Y in twips from the control's top-left corner.
    void MouseDown(int Button, int Shift, float X, float Y);
    void MinClick();
    void CloseClick();
    void DblClick();

protected:
    void UserControl_ReadProperties(const forms::PropertyBag &PropBag) override;
    void UserControl_WriteProperties(forms::PropertyBag &PropBag) override;
    void UserControl_Resize() override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PaintTitleBar(const QString &caption);
    void setBackColorValue(qint32 value);
    // The skin's size in twips, read from PP at each drawing.
    int pictureWidth() const;
    int pictureHeight() const;
    // The image buttons' mouse input: hover on movement, pressed on a press, rest on the release.
    void imageButtonInput(QLabel &button, QEvent &event);

    qint32 m_backColor = 0;
    QString m_caption;

    forms::PictureBox *PP;
    forms::PictureBox *Pi4;
    forms::PictureBox *Pi3;
    forms::PictureBox *pi2;
    forms::PictureBox *pi1;
    QLabel *Pclose;
    QLabel *Pmin;
};
