// A label of the runtime, showing a text or a picture, with the Click event.
#include "forms/Label.h"

#include "forms/Densities.h"
#include "forms/Twips.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace forms {

Label::Label(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::setLineHeight(int twips)
{
    m_lineHeight = twips;
    update();
}

void Label::setPicture(const QString &resource)
{
    m_picture = densityIcon(resource);
    // QLabel holds the layout's own version (density 1, the first): its size is the picture's.
    setPixmap(m_picture.pixmap(m_picture.availableSizes().value(0), 1.0));
}

void Label::paintEvent(QPaintEvent *event)
{
    if (!m_picture.isNull() && !pixmap().isNull()) {
        // Top left, at its own size, as QLabel draws it, in the version made for the screen's density.
        QPainter painter(this);
        painter.drawPixmap(QPoint(0, 0), m_picture.pixmap(pixmap().size(), devicePixelRatioF()));
    } else if (text().isEmpty() || m_lineHeight <= 0) {
        QLabel::paintEvent(event);
    } else {
        paintLines();
    }
    if (m_showFocus) {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Label::paintLines()
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetricsF metrics(font());
    const qreal pitch = m_lineHeight / static_cast<qreal>(TwipsPerPixel);
    // The font's ascent and descent sit centred in each line.
    const qreal baseline = (pitch + metrics.ascent() - metrics.descent()) / 2.0;
    const QStringList lines = QString(text()).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(0, baseline + i * pitch), lines.at(i));
}

void Label::mousePressEvent(QMouseEvent *event)
{
    // Accepted, so a press on the label never reaches the window beneath it as a click on the window.
    m_click.press(event);
    event->accept();
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_click.release(event, this))
        emit Click();
}

void Label::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())
        emit Click();
}

void Label::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    m_showFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void Label::focusOutEvent(QFocusEvent *event)
{
    QLabel::focusOutEvent(event);
    m_showFocus = false;
    update();
}

} // namespace forms
