// A label of the runtime, showing a text or a picture, with the Click event.
#include "forms/Label.h"

#include "forms/Densities.h"
#include "forms/Twips.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace forms {

Label::Label(QWidget *parent) : QAbstractButton(parent)
{
    // A label's roles and focus, not a button's.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setFocusPolicy(Qt::NoFocus);
    // Qt's click (the accessible press action) is the label's.
    connect(this, &QAbstractButton::clicked, this, &Label::Click);
}

bool Label::event(QEvent *event)
{
    // QAbstractButton::setText() makes "&x" a shortcut; the label's ampersand is only a character.
    if (event->type() == QEvent::Shortcut)
        return QWidget::event(event);
    return QAbstractButton::event(event);
}

void Label::setLineHeight(int twips)
{
    m_lineHeight = twips;
    update();
}

void Label::setPicture(const QString &resource)
{
    m_picture = densityIcon(resource);
    update();
}

QPixmap Label::pixmap() const
{
    // The first size is the layout's own.
    return m_picture.isNull() ? QPixmap() : m_picture.pixmap(m_picture.availableSizes().value(0), 1.0);
}

void Label::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_picture.isNull()) {
        // Top left, at its own size, in the version made for the screen's density.
        painter.drawPixmap(QPoint(0, 0), m_picture.pixmap(m_picture.availableSizes().value(0), devicePixelRatioF()));
    } else if (m_lineHeight <= 0) {
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text());
    } else {
        paintLines(painter);
    }
    if (m_showFocus) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Label::paintLines(QPainter &painter)
{
    painter.save();
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetricsF metrics(font());
    const qreal pitch = m_lineHeight / static_cast<qreal>(TwipsPerPixel);
    // The font's ascent and descent sit centred in each line.
    const qreal baseline = (pitch + metrics.ascent() - metrics.descent()) / 2.0;
    const QStringList lines = QString(text()).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(0, baseline + i * pitch), lines.at(i));
    painter.restore();
}

// The mouse and the keys are the label's own, not Qt's button's: a click is a press and a release of the left
// button over the label, and each event is taken, so a press on the label never reaches the window beneath it.
void Label::mousePressEvent(QMouseEvent *event)
{
    m_click.press(event);
    event->accept();
}

void Label::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_click.press(event);
    event->accept();
}

void Label::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_click.release(event, this))
        click();
}

void Label::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())
        click();
}

void Label::keyReleaseEvent(QKeyEvent *event)
{
    QWidget::keyReleaseEvent(event);
}

void Label::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    m_showFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void Label::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_showFocus = false;
    update();
}

} // namespace forms
