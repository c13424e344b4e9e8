// A button of the title bar shown only as a picture: nothing at rest, one picture under the mouse, one while held.
#include "frame/ImageButton.h"

#include <QMouseEvent>
#include <QPainter>

ImageButton::ImageButton(const QIcon &hover, const QIcon &pressed, QWidget *parent)
    : QAbstractButton(parent), m_hover(hover), m_pressed(pressed)
{
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

void ImageButton::setLook(Look look)
{
    if (look == m_look)
        return;
    m_look = look;
    update();
}

void ImageButton::paintEvent(QPaintEvent *)
{
    if (m_look == Look::Rest)
        return;
    const QIcon &icon = m_look == Look::Hover ? m_hover : m_pressed;
    // The first size is the layout's own (density 1); the icon picks the file made for the screen's ratio.
    const QSize layout = icon.availableSizes().value(0);
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), icon.pixmap(layout, devicePixelRatioF()));
}

// Each event is accepted whatever Qt's button makes of it: a press or movement over a button never reaches the
// bar beneath it.
void ImageButton::mousePressEvent(QMouseEvent *event)
{
    setLook(Look::Pressed);
    QAbstractButton::mousePressEvent(event);
    event->accept();
}

void ImageButton::mouseMoveEvent(QMouseEvent *event)
{
    setLook(Look::Hover);
    QAbstractButton::mouseMoveEvent(event);
    event->accept();
}

void ImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    setLook(Look::Rest);
    QAbstractButton::mouseReleaseEvent(event);
    event->accept();
}
