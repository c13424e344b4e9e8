// Draws the About window's picture, a red-toned portrait of a programmer, at each density, into the resources
// directory given.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cstdio>

#include "Density.h"

namespace {

constexpr int Width = 191;
constexpr int Height = 195;

QColor grey(int level, int alpha = 255)
{
    return QColor(level, level, level, alpha);
}

void drawBackground(QPainter &p)
{
    QRadialGradient glow(QPointF(118, 58), 170);
    glow.setColorAt(0.0, grey(135));
    glow.setColorAt(0.55, grey(70));
    glow.setColorAt(1.0, grey(18));
    p.fillRect(QRect(0, 0, Width, Height), glow);

    // Soft rays behind the head, as on a printed poster.
    p.setPen(Qt::NoPen);
    for (int ray = 0; ray < 12; ++ray) {
        p.save();
        p.translate(95.5, 80);
        p.rotate(ray * 30.0);
        QPainterPath wedge;
        wedge.moveTo(0, 0);
        wedge.lineTo(200, -14);
        wedge.lineTo(200, 14);
        wedge.closeSubpath();
        p.fillPath(wedge, grey(255, 14));
        p.restore();
    }
}

void drawBody(QPainter &p)
{
    QPainterPath jacket;
    jacket.moveTo(0, Height);
    jacket.lineTo(0, 178);
    jacket.cubicTo(10, 158, 40, 148, 72, 141);
    jacket.lineTo(119, 141);
    jacket.cubicTo(151, 148, 181, 158, 191, 178);
    jacket.lineTo(Width, Height);
    jacket.closeSubpath();
    QLinearGradient cloth(0, 140, 0, Height);
    cloth.setColorAt(0, grey(44));
    cloth.setColorAt(1, grey(14));
    p.fillPath(jacket, cloth);
    p.setPen(QPen(grey(150, 120), 1.5));
    p.drawPath(jacket);

    QPainterPath neck;
    neck.moveTo(80, 108);
    neck.lineTo(111, 108);
    neck.lineTo(114, 147);
    neck.lineTo(77, 147);
    neck.closeSubpath();
    QLinearGradient shade(0, 108, 0, 147);
    shade.setColorAt(0, grey(105));
    shade.setColorAt(0.35, grey(140));
    shade.setColorAt(1, grey(165));
    p.fillPath(neck, shade);

    // Open shirt collar.
    QPainterPath shirt;
    shirt.moveTo(76, 141);
    shirt.lineTo(95.5, 176);
    shirt.lineTo(115, 141);
    shirt.lineTo(106, 141);
    shirt.lineTo(95.5, 158);
    shirt.lineTo(85, 141);
    shirt.closeSubpath();
    p.fillPath(shirt, grey(215));
    p.setPen(QPen(grey(25), 1.4));
    p.drawLine(QPointF(72, 141), QPointF(95.5, 185));
    p.drawLine(QPointF(119, 141), QPointF(95.5, 185));

    // A chip pinned to the lapel.
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(132, 166, 20, 10), grey(70));
    for (int pin = 0; pin < 5; ++pin) {
        p.fillRect(QRectF(134 + pin * 4, 163.5, 1.6, 2.5), grey(190));
        p.fillRect(QRectF(134 + pin * 4, 176, 1.6, 2.5), grey(190));
    }
    p.fillRect(QRectF(133.5, 167.5, 2, 2), grey(150));
}

void drawHead(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(grey(150));
    p.drawEllipse(QPointF(64.5, 86), 5.5, 9.5);
    p.drawEllipse(QPointF(126.5, 86), 5.5, 9.5);

    QRadialGradient skin(QPointF(95.5, 82), 44, QPointF(84, 68));
    skin.setColorAt(0.0, grey(232));
    skin.setColorAt(0.6, grey(190));
    skin.setColorAt(1.0, grey(120));
    p.setBrush(skin);
    p.drawEllipse(QPointF(95.5, 82), 31, 39);

    // Light from the upper right catches the edge of the face.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(grey(250, 150), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(64.5, 43, 62, 78), -40 * 16, 70 * 16);

    QPainterPath hair;
    hair.moveTo(63, 86);
    hair.cubicTo(57, 50, 74, 35, 96, 35);
    hair.cubicTo(121, 35, 135, 51, 128, 86);
    hair.cubicTo(126, 71, 123, 62, 114, 55);
    hair.cubicTo(101, 63, 82, 62, 72, 57);
    hair.cubicTo(67, 65, 65, 75, 63, 86);
    hair.closeSubpath();
    QLinearGradient dark(70, 35, 125, 80);
    dark.setColorAt(0, grey(52));
    dark.setColorAt(1, grey(22));
    p.fillPath(hair, dark);
    p.setPen(QPen(grey(85), 1.0));
    p.drawArc(QRectF(76, 40, 40, 30), 40 * 16, 70 * 16);
    p.drawArc(QRectF(82, 42, 38, 28), 30 * 16, 60 * 16);
}

void drawFace(QPainter &p)
{
    p.setPen(QPen(grey(45), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(76, 71), QPointF(89, 69.5));
    p.drawLine(QPointF(102, 69.5), QPointF(115, 71));

    p.setPen(Qt::NoPen);
    p.setBrush(grey(30));
    p.drawEllipse(QPointF(82.5, 82.5), 2.4, 2.0);
    p.drawEllipse(QPointF(108.5, 82.5), 2.4, 2.0);
    p.setBrush(grey(240));
    p.drawEllipse(QPointF(83.3, 81.8), 0.7, 0.7);
    p.drawEllipse(QPointF(109.3, 81.8), 0.7, 0.7);

    // Glasses.
    p.setBrush(grey(255, 28));
    p.setPen(QPen(grey(28), 1.7));
    p.drawRoundedRect(QRectF(72.5, 75.5, 20, 14), 4, 4);
    p.drawRoundedRect(QRectF(98.5, 75.5, 20, 14), 4, 4);
    p.drawLine(QPointF(92.5, 80), QPointF(98.5, 80));
    p.drawLine(QPointF(72.5, 79), QPointF(65, 78));
    p.drawLine(QPointF(118.5, 79), QPointF(126, 78));

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(grey(125), 1.3, Qt::SolidLine, Qt::RoundCap));
    QPainterPath nose;
    nose.moveTo(96, 88);
    nose.cubicTo(95, 94, 91, 98, 92, 101);
    nose.cubicTo(94, 103, 97, 103, 99, 101.5);
    p.drawPath(nose);

    p.setPen(QPen(grey(85), 1.7, Qt::SolidLine, Qt::RoundCap));
    QPainterPath mouth;
    mouth.moveTo(86, 109);
    mouth.quadTo(95.5, 115.5, 105, 109);
    p.drawPath(mouth);
}

void drawVignetteAndScreen(QPainter &p)
{
    QRadialGradient vignette(QPointF(95.5, 90), 135);
    vignette.setColorAt(0.6, grey(0, 0));
    vignette.setColorAt(1.0, grey(0, 150));
    p.fillRect(QRect(0, 0, Width, Height), vignette);

    // Fine print lines across the whole picture.
    for (int y = 0; y < Height; y += 3)
        p.fillRect(QRect(0, y, Width, 1), grey(0, 14));
}

// Maps a grey level to the picture's one hue: black through deep red and red to a pale pink.
QRgb redTone(int level)
{
    struct Stop
    {
        double at;
        int r, g, b;
    };
    static constexpr std::array<Stop, 4> stops{
        {{0.0, 8, 0, 2}, {0.45, 170, 14, 20}, {0.78, 238, 82, 70}, {1.0, 255, 226, 214}}};
    const double t = level / 255.0;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const Stop &a = stops[i - 1];
            const Stop &b = stops[i];
            const double f = (t - a.at) / (b.at - a.at);
            const auto mix = [f](int from, int to) { return static_cast<int>(from + (to - from) * f + 0.5); };
            return qRgb(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
        }
    }
    return qRgb(stops.back().r, stops.back().g, stops.back().b);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: guanyu_picture RESOURCES-DIRECTORY\n");
        return 2;
    }

    const QDir resources(QString::fromLocal8Bit(argv[1]));
    for (const double density : Density::Densities) {
        QImage picture(Density::pixels(Width, density), Density::pixels(Height, density), QImage::Format_RGB32);
        {
            QPainter p(&picture);
            p.scale(density, density);
            p.setRenderHint(QPainter::Antialiasing);
            drawBackground(p);
            drawBody(p);
            drawHead(p);
            drawFace(p);
            drawVignetteAndScreen(p);
        }
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = redTone(qGray(line[x]));
        }
        const QString path = resources.filePath(forms::densityFileName(QStringLiteral("guanyu.jpg"), density));
        if (!picture.save(path, "JPG", 92)) {
            std::fprintf(stderr, "guanyu_picture: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
