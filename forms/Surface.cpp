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

Surface::Surface(QWidget &owner) : QObject(&owner), m_owner(owner)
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

QRgb Surface::backColor() const
{
    return m_owner.palette().color(m_owner.backgroundRole()).rgb();
}

void Surface::cls()
{
    fitOwner();
    resetTiles(m_size, m_ratio, backColor());
    m_currentX = 0;
    m_currentY = 0;
    m_owner.update();
}

qreal Surface::devicePixelRatio()
{
    fitOwner();
    return m_ratio;
}

void Surface::paintPicture(const QPixmap &picture, double x, double y, double sourceX, double sourceY, double width,
                           double height)
{
    fitOwner();
    const qreal from = picture.devicePixelRatio();
    const qreal to = m_ratio;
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

    drawOn(target, [&](QPainter &painter) { painter.drawPixmap(target, picture, source); });
    m_owner.update(QRectF(QPointF(target.topLeft()) / to, QSizeF(target.size()) / to).toAlignedRect());
}

void Surface::print(const QString &text)
{
    fitOwner();
    QFont font = m_owner.font();
    // Glyph pixels are set, never blended: printing a line over itself leaves the picture as it was.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoAntialias));
    const QFontMetrics metrics(font, &m_owner);
    const QPoint cell = toPixels(m_currentX, m_currentY);

    // The line's cell, with a line's height to spare on every side for glyphs that reach out of it.
    const int spare = metrics.height();
    const QRect line(cell, QSize(metrics.horizontalAdvance(text) + metrics.maxWidth(), metrics.height()));
    const QRectF reach = QRectF(line.adjusted(-spare, -spare, spare, spare));
    drawOn(QRectF(reach.topLeft() * m_ratio, reach.size() * m_ratio).toAlignedRect(), [&](QPainter &painter) {
        // The text is drawn in logical pixels, as on the owner.
        painter.scale(m_ratio, m_ratio);
        painter.setFont(font);
        painter.setPen(m_owner.palette().color(m_owner.foregroundRole()));
        painter.drawText(cell.x(), cell.y() + metrics.ascent(), text);
    });

    m_owner.update(line);
    m_currentX = 0;
    m_currentY += toTwips(metrics.height());
}

void Surface::fitOwner()
{
    const qreal ratio = m_owner.devicePixelRatioF();
    const QSize size = (m_owner.size() * ratio).expandedTo(QSize(1, 1));
    if (size == m_size && ratio == m_ratio)
        return;
    const QRgb back = backColor();
    if (m_tiles.empty()) {
        resetTiles(size, ratio, back);
        return;
    }
    if (ratio != m_ratio) {
        // Another density: what is drawn is scaled onto the new pixels, as a copy of one picture onto another.
        const QImage before = image();
        resetTiles(size, ratio, back);
        drawOn(QRect(QPoint(0, 0), size), [&](QPainter &painter) {
            painter.scale(ratio, ratio);
            painter.drawImage(QPoint(0, 0), before);
        });
        return;
    }
    // The same density: the tiles stay where they are, and what the owner gained shows the back colour.
    const QSize before = m_size;
    const int beforeColumns = m_columns;
    std::vector<Tile> kept;
    kept.swap(m_tiles);
    resetTiles(size, ratio, back);
    for (std::size_t index = 0; index < m_tiles.size(); ++index) {
        const int column = int(index) % m_columns;
        const int row = int(index) / m_columns;
        const std::size_t old = std::size_t(row) * beforeColumns + column;
        if (column >= beforeColumns || old >= kept.size())
            continue;
        Tile &tile = m_tiles[index];
        tile = std::move(kept[old]);
        const QRect area = tileRect(int(index));
        // Of the tile, the part that was outside the surface before: it shows the back colour now.
        const QRegion gained = QRegion(area) - QRegion(QRect(QPoint(0, 0), before));
        if (gained.isEmpty() || (tile.pixels.isNull() && tile.colour == back))
            continue;
        QPainter painter(&pixelsOf(tile));
        painter.translate(-area.topLeft());
        for (const QRect &part : gained)
            painter.fillRect(part, QColor::fromRgb(back));
    }
}

void Surface::resetTiles(QSize size, qreal ratio, QRgb colour)
{
    m_size = size;
    m_ratio = ratio;
    m_columns = (size.width() + TileSize - 1) / TileSize;
    const int rows = (size.height() + TileSize - 1) / TileSize;
    m_tiles.assign(std::size_t(m_columns) * rows, Tile{QImage(), colour});
}

QRect Surface::tileRect(int index) const
{
    return QRect((index % m_columns) * TileSize, (index / m_columns) * TileSize, TileSize, TileSize);
}

QImage &Surface::pixelsOf(Tile &tile)
{
    if (tile.pixels.isNull()) {
        tile.pixels = QImage(TileSize, TileSize, QImage::Format_RGB32);
        tile.pixels.fill(tile.colour);
    }
    return tile.pixels;
}

template <typename Visit> void Surface::forTiles(const QRect &area, Visit visit) const
{
    const QRect touched = area & QRect(QPoint(0, 0), m_size);
    if (touched.isEmpty())
        return;
    for (int row = touched.top() / TileSize; row <= touched.bottom() / TileSize; ++row) {
        for (int column = touched.left() / TileSize; column <= touched.right() / TileSize; ++column) {
            const int index = row * m_columns + column;
            visit(std::size_t(index), tileRect(index));
        }
    }
}

template <typename Draw> void Surface::drawOn(const QRect &area, Draw draw)
{
    const QRect surface(QPoint(0, 0), m_size);
    forTiles(area, [&](std::size_t index, const QRect &tileArea) {
        QPainter painter(&pixelsOf(m_tiles[index]));
        painter.translate(-tileArea.topLeft());
        painter.setClipRect(tileArea & surface);
        draw(painter);
    });
}

QImage Surface::image() const
{
    QImage whole(m_size, QImage::Format_RGB32);
    QPainter painter(&whole);
    forTiles(whole.rect(), [&](std::size_t index, const QRect &area) { showTile(painter, m_tiles[index], area, 1); });
    painter.end();
    whole.setDevicePixelRatio(m_ratio);
    return whole;
}

void Surface::showTile(QPainter &painter, const Tile &tile, const QRect &area, qreal ratio)
{
    // At the ratio of the painter's device: the tile's device pixels land on device pixels.
    const QRectF at(QPointF(area.topLeft()) / ratio, QSizeF(area.size()) / ratio);
    if (tile.pixels.isNull())
        painter.fillRect(at, QColor::fromRgb(tile.colour));
    else
        painter.drawImage(at, tile.pixels);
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
        // Tile by tile, each at its place in device pixels.
        const QRegion &exposed = static_cast<QPaintEvent *>(event)->region();
        const QRectF bounds = exposed.boundingRect();
        QPainter painter(&m_owner);
        painter.setClipRegion(exposed);
        forTiles(QRectF(bounds.topLeft() * m_ratio, bounds.size() * m_ratio).toAlignedRect(),
                 [&](std::size_t index, const QRect &area) { showTile(painter, m_tiles[index], area, m_ratio); });
        return true;
    }
    default:
        return false;
    }
}

} // namespace forms
