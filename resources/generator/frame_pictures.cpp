// Draws the title-bar control's skin and button pictures, at each density, into the resources directory.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

#include "Density.h"

namespace {

// The skin's layout, in pixels: a 27-pixel title bar over a grey body, framed by a one-pixel outline. The
// control copies fixed rectangles of it, so the bar must be the same in every column outside the two glyphs,
// and the body the same in every row between the bar and the bottom edge.
constexpr int SkinWidth = 94;
constexpr int SkinHeight = 85;
constexpr int LastBarRow = 24; // the navy line under the bar
constexpr int BodyRow = 28;    // the first row of plain body

const QColor Navy(16, 26, 92);
const QColor Body(222, 222, 222);
const QColor Highlight(248, 248, 248);
const QColor Shadow(160, 160, 160);

// The minimize bar and the close cross sit inside the boxes of Pmin (x 46 … 66) and Pclose (x 70 … 90),
// y 5 … 25, where the buttons' own pictures cover them; the pictures' top-left corners are PminAt and PcloseAt.
constexpr QPoint MinimizeGlyphAt(49, 12);
constexpr QPoint CloseGlyphAt(71, 6);
constexpr QPoint PminAt(46, 5);
constexpr QPoint PcloseAt(70, 5);
constexpr int ButtonPicture = 19;

QColor mix(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

// The title bar's colour in row y, away from the outline and the glyphs.
QColor barRow(int y)
{
    if (y == 0 || y == LastBarRow)
        return Navy;
    if (y <= 20)
        return mix(QColor(93, 119, 204), QColor(41, 55, 203), (y - 1) / 19.0);
    switch (y) {
    case 21:
        return QColor(37, 49, 184);
    case 22:
        return QColor(32, 42, 160);
    case 23:
        return QColor(26, 35, 132);
    case 25:
        return QColor(168, 170, 186);
    case 26:
        return QColor(198, 199, 206);
    case 27:
        return QColor(214, 214, 217);
    default:
        return Body;
    }
}

void drawMinimizeGlyph(QPainter &painter, QPointF at)
{
    painter.fillRect(QRectF(at + QPointF(1, 1), QSizeF(11, 3)), QColor(10, 16, 60));
    painter.fillRect(QRectF(at, QSizeF(11, 3)), Qt::white);
}

void drawCloseGlyph(QPainter &painter, QPointF at)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto cross = [&](QPointF offset, const QColor &colour) {
        painter.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(at + offset + QPointF(2.5, 2.5), at + offset + QPointF(12.5, 12.5));
        painter.drawLine(at + offset + QPointF(12.5, 2.5), at + offset + QPointF(2.5, 12.5));
    };
    cross(QPointF(1, 1), QColor(10, 16, 60));
    cross(QPointF(0, 0), Qt::white);
    painter.restore();
}

// The skin at a density: the same layout, its bands as many pixels wide as the density makes a layout pixel,
// its glyphs drawn at the density's resolution.
QImage skin(double density)
{
    QImage image(Density::pixels(SkinWidth, density), Density::pixels(SkinHeight, density), QImage::Format_RGB32);
    for (int row = 0; row < image.height(); ++row) {
        const int y = Density::layoutPixel(row, density, SkinHeight);
        for (int column = 0; column < image.width(); ++column) {
            const int x = Density::layoutPixel(column, density, SkinWidth);
            QColor colour = y < BodyRow ? barRow(y) : Body;
            const bool edge = x == 0 || x == SkinWidth - 1 || y == 0 || y == SkinHeight - 1;
            if (edge)
                colour = y <= LastBarRow ? Navy : Qt::black;
            else if (y >= BodyRow && y < SkinHeight - 2 && x == 1)
                colour = Highlight;
            else if (y >= BodyRow && (y == SkinHeight - 2 || x == SkinWidth - 2))
                colour = Shadow;
            image.setPixelColor(column, row, colour);
        }
    }
    QPainter painter(&image);
    painter.scale(density, density);
    drawMinimizeGlyph(painter, MinimizeGlyphAt);
    drawCloseGlyph(painter, CloseGlyphAt);
    return image;
}

enum class Look { Hover, Pressed };

// A button's picture: a tile over the bar it covers, with the glyph where the skin has it (a pixel lower
// and to the right while pressed).
QImage buttonPicture(QPoint at, Look look, bool close, double density)
{
    const int size = Density::pixels(ButtonPicture, density);
    QImage image(size, size, QImage::Format_RGB32);
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            image.setPixelColor(column, row, barRow(at.y() + Density::layoutPixel(row, density, ButtonPicture)));

    QPainter painter(&image);
    painter.scale(density, density);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, ButtonPicture);
    QColor border;
    if (close && look == Look::Hover) {
        fill.setColorAt(0, QColor(236, 104, 84));
        fill.setColorAt(1, QColor(200, 46, 30));
        border = QColor(255, 214, 204);
    } else if (close) {
        fill.setColorAt(0, QColor(150, 30, 20));
        fill.setColorAt(1, QColor(186, 44, 28));
        border = QColor(70, 10, 6);
    } else if (look == Look::Hover) {
        fill.setColorAt(0, QColor(132, 156, 236));
        fill.setColorAt(1, QColor(64, 84, 222));
        border = QColor(214, 224, 255);
    } else {
        fill.setColorAt(0, QColor(22, 30, 120));
        fill.setColorAt(1, QColor(36, 48, 170));
        border = QColor(8, 12, 50);
    }
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0.5, 0.5, ButtonPicture - 1, ButtonPicture - 1), 3, 3);
    painter.fillPath(tile, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(tile);

    const QPointF shift = look == Look::Pressed ? QPointF(1, 1) : QPointF(0, 0);
    if (close)
        drawCloseGlyph(painter, QPointF(CloseGlyphAt - at) + shift);
    else
        drawMinimizeGlyph(painter, QPointF(MinimizeGlyphAt - at) + shift);
    return image;
}

bool save(const QImage &image, const QString &path, const char *format)
{
    QImageWriter writer(path, format);
    if (qstrcmp(format, "jpg") == 0)
        writer.setQuality(100);
    if (writer.write(image))
        return true;
    std::fprintf(stderr, "frame_pictures: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: frame_pictures RESOURCES-DIRECTORY\n");
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    if (!resources.mkpath(QStringLiteral("BForm")))
        return 1;
    const QString frame = resources.filePath(QStringLiteral("BForm/"));
    bool written = true;
    for (const double density : Density::Densities) {
        const auto file = [&](const char *name) {
            return frame + forms::densityFileName(QLatin1String(name), density);
        };
        written = written && save(skin(density), file("PP.jpg"), "jpg") &&
                  save(buttonPicture(PcloseAt, Look::Hover, true, density), file("Pi4.jpg"), "jpg") &&
                  save(buttonPicture(PminAt, Look::Hover, false, density), file("Pi3.jpg"), "jpg") &&
                  save(buttonPicture(PcloseAt, Look::Pressed, true, density), file("pi2.jpg"), "jpg") &&
                  save(buttonPicture(PminAt, Look::Pressed, false, density), file("pi1.jpg"), "jpg");
    }
    return written ? 0 : 1;
}
