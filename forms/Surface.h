// A retained drawing surface: what the program draws on a window or control stays there until it is cleared.
#pragma once

#include <QImage>
#include <QObject>

#include <vector>

class QPainter;
class QPixmap;
class QWidget;

namespace forms {

// The surface is a picture of the owner's size in device pixels, attached to the owner. The owner's paint events
// only copy it to the screen; nothing draws on it but the calls below. It is kept in square tiles, and a tile
// nothing was drawn on since it was last cleared is held as its colour alone: a window that draws only its
// frame keeps a frame's worth of pixels, not a window's. All positions are twips, converted
// straight to device pixels (toDevicePixels(), Twips.h), so a picture made for the surface's device-pixel ratio
// is copied pixel for pixel at any ratio; one made for another density is scaled without smoothing.
class Surface : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Surface)

public:
    // Gives owner persistent drawing, cleared to its back colour.
    explicit Surface(QWidget &owner);

    // The owner's surface; a window or control that has none gets one.
    static Surface &of(QWidget &owner);

    // Fills the surface with the owner's back colour (its palette's background role) and moves the text
    // position to (0, 0).
    void cls();

    // The device-pixel ratio the surface is drawn at: the pictures made for it are copied pixel for pixel.
    qreal devicePixelRatio();

    // Copies the rectangle (sourceX, sourceY, width, height) of picture to (x, y), at the same size. What falls
    // outside the picture or the surface is not drawn. Source twips are converted at the picture's own
    // device-pixel ratio.
    void paintPicture(const QPixmap &picture, double x, double y, double sourceX, double sourceY, double width,
                      double height);

    // The text position: where the top-left corner of the next printed line's text cell goes.
    double currentX() const { return m_currentX; }
    double currentY() const { return m_currentY; }
    void setCurrentX(double x) { m_currentX = x; }
    void setCurrentY(double y) { m_currentY = y; }

    // Draws one line in the owner's font and foreground colour, glyphs only, and moves the text position to the
    // start of the next line.
    void print(const QString &text);

    // The whole picture, at the surface's device-pixel ratio.
    QImage image() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tiles are this many device pixels square.
    static constexpr int TileSize = 32;
    struct Tile
    {
        QImage pixels; // null while the tile is all one colour
        QRgb colour = 0;
    };

    QRgb backColor() const;
    // Follows the owner's size and pixel ratio, keeping what is drawn where it is; new area gets the back colour.
    void fitOwner();
    void resetTiles(QSize size, qreal ratio, QRgb colour);
    QRect tileRect(int index) const;
    // Gives the tile pixels of its own, filled with its colour.
    QImage &pixelsOf(Tile &tile);
    // Visits every tile that area (device pixels) touches: its index and its own area.
    template <typename Visit> void forTiles(const QRect &area, Visit visit) const;
    // Draws on every tile that area (device pixels) touches; draw gets a painter set up in device pixels and
    // clipped to the surface.
    template <typename Draw> void drawOn(const QRect &area, Draw draw);
    // Shows a tile at its place, on a painter working at the given device-pixel ratio.
    static void showTile(QPainter &painter, const Tile &tile, const QRect &area, qreal ratio);

    QWidget &m_owner;
    QSize m_size;
    qreal m_ratio = 0;
    int m_columns = 0;
    std::vector<Tile> m_tiles;
    double m_currentX = 0;
    double m_currentY = 0;
};

} // namespace forms
