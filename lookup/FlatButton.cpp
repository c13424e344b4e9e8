// The About button's control: a flat push button in its stored back colour that looks pressed while held.
#include "lookup/FlatButton.h"

#include <QPainter>

FlatButton::FlatButton(const QString &caption, const QColor &backColor, QWidget *parent) : QPushButton(caption, parent)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Button, backColor);
    setPalette(palette);
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor back = palette().color(QPalette::Button);
    QColor face = back;
    if (isDown())
        face = back.darker(125);
    else if (underMouse())
        face = back.lighter(112);
    painter.fillRect(rect(), face);

    painter.setPen(back.darker(isDown() ? 200 : 150));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // The caption sinks by a pixel while the button is held, the usual sign of a press.
    const QRect textRect = isDown() ? rect().translated(1, 1) : rect();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());

    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

// Qt repaints a push button on hover only for styles that ask for it; this look always does.
void FlatButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    update();
}

void FlatButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    update();
}
