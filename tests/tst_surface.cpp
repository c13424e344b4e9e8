// The retained drawing surface: whatever is drawn, cleared, grown or shrunk, it holds and shows the picture a
// plain image of the owner's size would, though it keeps pixels only where something was drawn.
#include "forms/Surface.h"

#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace {

constexpr int Twips = 15; // per pixel: the test runs at a device-pixel ratio of 1

QColor colourAt(int x, int y)
{
    return QColor((x * 37) % 256, (y * 53) % 256, ((x + y) * 11) % 256);
}

// A picture with no two neighbouring pixels alike, so that any pixel out of place shows.
QPixmap patterned(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, colourAt(x, y).rgb());
    }
    return QPixmap::fromImage(image);
}

// The owner and, beside it, the same drawing done on one plain image the owner's size.
class Drawn
{
public:
    Drawn()
    {
        setBack(QColor(224, 220, 224));
        owner.resize(200, 120);
        surface = new forms::Surface(owner);
        // Shown, the owner gets its resize events as it is resized.
        owner.show();
        expected = QImage(owner.size(), QImage::Format_RGB32);
        expected.fill(back);
    }

    void setBack(const QColor &colour)
    {
        back = colour;
        QPalette palette = owner.palette();
        palette.setColor(owner.backgroundRole(), colour);
        owner.setPalette(palette);
    }

    // Copies the part of the picture at (sx, sy) of the size w × h to (x, y); all in pixels.
    void picture(int x, int y, int sx, int sy, int w, int h)
    {
        surface->paintPicture(m_picture, x * Twips, y * Twips, sx * Twips, sy * Twips, w * Twips, h * Twips);
        QPainter painter(&expected);
        painter.drawPixmap(QRect(x, y, w, h) & QRect(QPoint(x, y), m_picture.size() - QSize(sx, sy)), m_picture,
                           QRect(sx, sy, w, h) & m_picture.rect());
    }

    void print(int x, int y, const QString &text)
    {
        surface->setCurrentX(x * Twips);
        surface->setCurrentY(y * Twips);
        surface->print(text);
        QFont font = owner.font();
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoAntialias));
        QPainter painter(&expected);
        painter.setFont(font);
        painter.setPen(owner.palette().color(owner.foregroundRole()));
        painter.drawText(x, y + QFontMetrics(font).ascent(), text);
    }

    void resize(QSize size)
    {
        owner.resize(size);
        QImage image(size, QImage::Format_RGB32);
        image.fill(back);
        QPainter(&image).drawImage(0, 0, expected);
        expected = image;
    }

    void cls()
    {
        surface->cls();
        expected.fill(back);
    }

    QWidget owner;
    forms::Surface *surface = nullptr;
    QImage expected;
    QColor back;

private:
    QPixmap m_picture = patterned(QSize(70, 50));
};

} // namespace

class SurfaceTest : public QObject
{
    Q_OBJECT

private slots:
    // Steps, in pixels: "picture x y sx sy w h", "print x y text", "resize w h", "back r g b", "cls".
    void theSurfaceHoldsWhatAPlainImageWould_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("nothing drawn") << QStringList{};
        QTest::newRow("a picture across tile corners") << QStringList{"picture 20 20 0 0 70 50"};
        QTest::newRow("a part of a picture, and one cut by the edges")
            << QStringList{"picture 31 33 5 7 30 20", "picture 170 100 0 0 70 50"};
        QTest::newRow("grown after drawing at the edge: the new area shows the back colour")
            << QStringList{"picture 170 100 0 0 70 50", "resize 260 190"};
        QTest::newRow("grown after the back colour changed: old area keeps the old colour")
            << QStringList{"picture 10 10 0 0 20 20", "picture 180 100 0 0 70 50", "back 10 20 200", "resize 250 170"};
        QTest::newRow("shrunk, then grown: what was cut off is gone")
            << QStringList{"picture 100 60 0 0 70 50", "resize 120 70", "resize 200 120"};
        QTest::newRow("cleared in a new colour") << QStringList{"picture 0 0 0 0 70 50", "back 0 128 0", "cls"};
        QTest::newRow("text across a tile edge") << QStringList{"print 26 28 Kestrava 8086"};
        QTest::newRow("text cut by the right edge") << QStringList{"print 150 40 Kestrava 8086"};
    }

    void theSurfaceHoldsWhatAPlainImageWould()
    {
        QFETCH(QStringList, steps);
        Drawn drawn;
        for (const QString &step : std::as_const(steps)) {
            const QStringList words = step.split(QLatin1Char(' '));
            const auto number = [&](int i) { return words.at(i).toInt(); };
            if (words.at(0) == QLatin1String("picture"))
                drawn.picture(number(1), number(2), number(3), number(4), number(5), number(6));
            else if (words.at(0) == QLatin1String("print"))
                drawn.print(number(1), number(2), words.mid(3).join(QLatin1Char(' ')));
            else if (words.at(0) == QLatin1String("resize"))
                drawn.resize(QSize(number(1), number(2)));
            else if (words.at(0) == QLatin1String("back"))
                drawn.setBack(QColor(number(1), number(2), number(3)));
            else
                drawn.cls();
        }
        QCOMPARE(drawn.surface->image(), drawn.expected);
        // And the owner shows it.
        QCOMPARE(drawn.owner.grab().toImage().convertToFormat(QImage::Format_RGB32), drawn.expected);
    }
};

QTEST_MAIN(SurfaceTest)
#include "tst_surface.moc"
