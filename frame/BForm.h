// The title-bar control BForm: a skinned title bar with close and minimize buttons for a window without a frame.
#pragma once

#include "forms/UserControl.h"

#include <QIcon>
#include <QPointer>

class ImageButton;
class QPainter;

namespace forms {
class Form;
} // namespace forms

// It draws nothing of its own making: the bar is copied from the skin in PP and the caption printed on it. It
// closes, minimizes and moves nothing itself; the host does that in its handlers of the four events. What it
// shows follows from its state alone: the routines that "paint" change that state and ask for a repaint.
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
    // Has the host's side and bottom frame painted over the host's back colour, from now on at the host's size.
    void Printform(forms::Form &frm);
    // Paints the frame of the host that Printform was given, within region: the host's paintEvent calls it, and
    // nothing before the first Printform.
    void paintFrame(QWidget &host, const QRegion &region) const;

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
    void paintEvent(QPaintEvent *event) override;

private:
    void PaintTitleBar(const QString &caption);
    void setBackColorValue(qint32 value);
    // The skin's size in twips.
    int pictureWidth() const;
    int pictureHeight() const;

    qint32 m_backColor = 0;
    QString m_caption;
    // Nothing but the back colour shows until the bar is first painted.
    bool m_painted = false;
    // Nomin's plain bar over the minimize glyph, until the next PaintTitleBar.
    bool m_minGlyphCovered = false;
    // The window whose frame Printform paints.
    QPointer<QWidget> m_framed;

    // The skin, and the buttons' hover and pressed looks.
    QIcon PP;
    QIcon Pi4;
    QIcon Pi3;
    QIcon pi2;
    QIcon pi1;
    ImageButton *Pclose;
    ImageButton *Pmin;
};
