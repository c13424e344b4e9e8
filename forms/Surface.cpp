// A retained drawing surface: what the program draws on a window or control stays there until it is cleared.
#include "forms/Surface.h"

#include "forms/Twips.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace forms {

Surface::Surface(QWidget &owner)
    : QObject(&owner)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("Surface"));
    // The surface covers the whole owner, so Qt need not paint a background under it.
    owner.setAttribute(Qt::WA_OpaquePaintEvent);
    owner.installEventFilter(this);
    fitOwner();
}

Surface &Surface::of(QWidget &owner)
{
    if (auto *surface = owner.findChild<Surface *>(QString(), Qt::FindDirectChildrenOnly))
        return *surface;
    return *new Surface(owner);
}

QColor Surface::backColor() const
{
    return m_owner.palette().color(m_owner.backgroundRole());
}

void Surface::cls()
{
    fitOwner();
    m_image.fill(backColor());
    m_currentX = 0;
    m_currentY = 0;
    m_owner.update();
}

void Surface::paintPicture(const QPixmap &picture, double x, double y, double sourceX, double sourceY, double width,
                           double height)
{
    fitOwner();
    // The edges are converted, not the sizes: pieces that meet in twips meet in pixels.
    QRect source(QPoint(toPixels(sourceX), toPixels(sourceY)),
                 QPoint(toPixels(sourceX + width) - 1, toPixels(sourceY + height) - 1));
    QPoint target = toPixels(x, y);
    const QRect clipped = source & picture.rect();
    if (clipped.isEmpty())
        return;
    target += clipped.topLeft() - source.topLeft();
    source = clipped;

    QPainter painter(&m_image);
    painter.drawPixmap(target, picture, source);
    painter.end();
    m_owner.update(QRect(target, source.size()));
}

void Surface::print(const QString &text)
{
    fitOwner();
    QFont font = m_owner.font();
    // Glyph pixels are set, never blended: printing a line over itself leaves the picture as it was.
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font, &m_image);
    const QPoint cell = toPixels(m_currentX, m_currentY);

    QPainter painter(&m_image);
    painter.setFont(font);
    painter.setPen(m_owner.palette().color(m_owner.foregroundRole()));
    painter.drawText(cell.x(), cell.y() + metrics.ascent(), text);
    painter.end();

    m_owner.update(QRect(cell, QSize(metrics.horizontalAdvance(text) + metrics.maxWidth(), metrics.height())));
    m_currentX = 0;
    m_currentY += toTwips(metrics.height());
}

void Surface::fitOwner()
{
    const qreal ratio = m_owner.devicePixelRatioF();
    const QSize size = m_owner.size() * ratio;
    if (!m_image.isNull() && m_image.size() == size && m_image.devicePixelRatio() == ratio)
        return;
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(backColor());
    if (!m_image.isNull()) {
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), m_image);
    }
    m_image = image;
}

bool Surface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_owner)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        fitOwner();
        return false;
    case QEvent::Paint: {
        fitOwner();
        QPainter painter(&m_owner);
        painter.setClipRegion(static_cast<QPaintEvent *>(event)->region());
        painter.drawImage(QPoint(0, 0), m_image);
        return true;
    }
    default:
        return false;
    }
}

} // namespace forms
