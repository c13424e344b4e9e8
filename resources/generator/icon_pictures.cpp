// Draws the program's icon: the window's 32-pixel picture and the desktop's icon theme sizes for installing.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// The icon is drawn on a 32-pixel grid; other sizes scale the grid.
constexpr int Grid = 32;

// The sizes an icon theme looks for first; 32 is also the window's own icon.
constexpr int ThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// A blue tile like the title bar carrying an 8086 chip.
QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(size / double(Grid), size / double(Grid));
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath tile;
    tile.addRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
    QLinearGradient blue(0, 0, 0, 32);
    blue.setColorAt(0, QColor(93, 119, 204));
    blue.setColorAt(0.8, QColor(41, 55, 203));
    blue.setColorAt(1, QColor(26, 35, 132));
    painter.fillPath(tile, blue);
    painter.setPen(QPen(QColor(16, 26, 92), 1));
    painter.drawPath(tile);

    // Pins and chip sit on whole grid pixels: sharp wherever a grid pixel is whole device pixels.
    painter.setRenderHint(QPainter::Antialiasing, size % Grid != 0);
    const QColor pin(206, 210, 222);
    for (int i = 0; i < 5; ++i) {
        painter.fillRect(QRectF(8 + 4 * i, 6, 2, 3), pin);
        painter.fillRect(QRectF(8 + 4 * i, 23, 2, 3), pin);
    }
    const QRect chip(6, 9, 20, 14);
    painter.fillRect(chip, QColor(30, 32, 44));
    painter.setPen(QColor(12, 12, 20));
    painter.drawRect(chip.adjusted(0, 0, -1, -1));
    // The notch that marks pin 1, cut into the chip's left end.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(chip.adjusted(1, 1, -1, -1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 74, 92));
    painter.drawEllipse(QPointF(6, 16), 2.5, 2.5);
    painter.setClipping(false);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(chip.adjusted(1, 0, 0, 0), Qt::AlignCenter, QStringLiteral("86"));
    return image;
}

bool save(const QImage &image, const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "png")) {
        std::fprintf(stderr, "icon_pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_pictures RESOURCES-DIRECTORY PACKAGING-DIRECTORY\n");
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    const QDir packaging(QString::fromLocal8Bit(argv[2]));
    bool written = save(icon(Grid), resources.filePath(QStringLiteral("kestrava.png")));
    for (const int size : ThemeSizes) {
        written =
            written &&
            save(icon(size), packaging.filePath(QStringLiteral("icons/hicolor/%1x%1/apps/kestrava.png").arg(size)));
    }
    return written ? 0 : 1;
}
