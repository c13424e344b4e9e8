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

qreal Surface::devicePixelRatio()
{
    fitOwner();
    return m_image.devicePixelRatio();
}

void Surface::paintPicture(const QPixmap &picture, double x, double y, double sourceX, double sourceY, double width,
                           double height)
{
    fitOwner();
    const qreal from = picture.devicePixelRatio();
    const qreal to = m_image.devicePixelRatio();
    // Drawn in device pixels: the edges are converted, not the sizes, so pieces that meet in twips meet in
    // pixels at every density. A picture made for the surface's density is copied pixel for pixel.
    const auto deviceRect = [](double left, double top, double right, double bottom, qreal ratio) {
        return QRect(QPoint(toDevicePixels(left, ratio), toDevicePixels(top, ratio)),
                     QPoint(toDevicePixels(right, ratio) - 1, toDevicePixels(bottom, ratio) - 1));
    };
    QRect source = deviceRect(sourceX, sourceY, sourceX + width, sourceY + height, from);
    QRect target = deviceRect(x, y, x + width, y + height, to);
    const QRect clipped = source & picture.rect();
    if (clipped.isEmpty())
        return;
    if (from == to) {
        target = QRect(target.topLeft() + clipped.topLeft() - source.topLeft(), clipped.size());
    } else if (clipped != source) {
        // Another density's picture is scaled, without smoothing: onto the target's edges, or what of them is
        // left after the clipping.
        const double scale = to / from;
        target = QRectF(target.left() + (clipped.left() - source.left()) * scale,
                        target.top() + (clipped.top() - source.top()) * scale, clipped.width() * scale,
                        clipped.height() * scale)
                     .toRect();
    }
    source = clipped;

    // A view of the same pixels at ratio 1, so that the painter works in device pixels.
    QImage device(m_image.bits(), m_image.width(), m_image.height(), m_image.bytesPerLine(), m_image.format());
    QPainter painter(&device);
    painter.drawPixmap(target, picture, source);
    painter.end();
    m_owner.update(QRectF(QPointF(target.topLeft()) / to, QSizeF(target.size()) / to).toAlignedRect());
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
