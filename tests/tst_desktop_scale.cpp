// Both windows at the device-pixel ratio QT_SCALE_FACTOR asks for (1 when unset), on a real X server: the layout
// keeps its proportions, and the frame, buttons and About picture are the pictures made for that density.
#include "about/guanyu.h"
#include "about/guanyuDefinition.h"
#include "forms/Densities.h"
#include "forms/Twips.h"
#include "frame/BForm.h"
#include "frame/BFormDefinition.h"
#include "lookup/FlatButton.h"
#include "lookup/frmListSearchDefinition.h"

#include <QImage>
#include <QLabel>
#include <QScreen>

#include "DesktopFixture.h"
#include "LookupFixture.h"
#include "XServer.h"

using namespace DesktopFixture;
using namespace LookupFixture;

namespace {

namespace Lookup = frmListSearchDefinition;
namespace About = guanyuDefinition;

qreal expectedRatio()
{
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

// A layout rectangle in twips as device pixels at the ratio.
QRect device(int left, int top, int width, int height, qreal ratio)
{
    return QRect(
        QPoint(forms::toDevicePixels(left, ratio), forms::toDevicePixels(top, ratio)),
        QPoint(forms::toDevicePixels(left + width, ratio) - 1, forms::toDevicePixels(top + height, ratio) - 1));
}

// Edges within a pixel: Qt rounds a widget's fractional device position its own way.
bool sameEdges(const QRect &a, const QRect &b)
{
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 &&
           std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// How many pixels of region in shot differ from picture's pixels at source.
int differences(const QImage &shot, const QRect &region, const QImage &picture, QPoint source)
{
    int different = 0;
    for (int y = 0; y < region.height(); ++y) {
        for (int x = 0; x < region.width(); ++x) {
            different += (shot.pixel(region.topLeft() + QPoint(x, y)) & 0xFFFFFF) !=
                         (picture.pixel(source + QPoint(x, y)) & 0xFFFFFF);
        }
    }
    return different;
}

} // namespace

class DesktopScaleTest : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;
    qreal m_ratio = 1;

private slots:
    void initTestCase()
    {
        forms::Runtime::start(*qApp);
        m_ratio = expectedRatio();
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), m_ratio);
    }

    void init()
    {
        w = &freshWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void cleanup() { closeAboutWindow(); }

    void everyPictureComesAtEveryDensity_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<qreal>("density");
        for (const BFormDefinition::Picture *picture :
             {&BFormDefinition::PP, &BFormDefinition::Pi4, &BFormDefinition::Pi3, &BFormDefinition::pi2,
              &BFormDefinition::pi1}) {
            for (const qreal density : forms::Densities)
                QTest::addRow("%s at %g", picture->name, density) << QString::fromLatin1(picture->resource) << density;
        }
        for (const qreal density : forms::Densities)
            QTest::addRow("guanyu at %g", density) << QString::fromLatin1(About::Picture) << density;
    }

    // The same layout at each density: the size in layout pixels times the density, rounded as twips are.
    void everyPictureComesAtEveryDensity()
    {
        QFETCH(QString, resource);
        QFETCH(qreal, density);
        const QSize layout = QImage(resource).size();
        const QSize file = QImage(forms::densityFileName(resource, density)).size();
        QCOMPARE(file, QSize(qRound(layout.width() * density), qRound(layout.height() * density)));
        const QPixmap made = forms::densityIcon(resource).pixmap(layout, density);
        QVERIFY(!made.isNull());
        QCOMPARE(made.devicePixelRatio(), density);
        QCOMPARE(made.size(), QSize(qRound(layout.width() * density), qRound(layout.height() * density)));
    }

    void controlsKeepTheLayoutsProportions_data()
    {
        QTest::addColumn<QRect>("layout");
        const qreal ratio = expectedRatio();
        for (const forms::Control *control :
             {&Lookup::txtSearch, &Lookup::lstSearch, &Lookup::Text2, &Lookup::Text1, &Lookup::gy}) {
            const forms::Geometry &g = control->geometry;
            QTest::newRow(control->name) << device(g.left, g.top, g.width, g.height, ratio);
        }
    }

    void controlsKeepTheLayoutsProportions()
    {
        QFETCH(QRect, layout);
        const QImage shot = onScreen(*w);
        QVERIFY(sameEdges(shot.rect(), device(0, 0, Lookup::Width, Lookup::Height, m_ratio)));
        const QRect ink =
            inkBounds(shot, layout.adjusted(-4, -4, 4, 4), forms::Runtime::color(Lookup::BackColor).rgb());
        QVERIFY2(sameEdges(ink, layout), qPrintable(describe(ink) + QStringLiteral(" against ") + describe(layout)));
    }

    // The bar and the frame are as high and wide as their twips at this density, and the bar's right end, glyphs
    // and all, is the skin made for this density, pixel for pixel.
    void frameIsTheSkinMadeForThisDensity()
    {
        const QImage shot = onScreen(*w);
        const QRgb back = forms::Runtime::color(Lookup::BackColor).rgb();
        const int bar = forms::toDevicePixels(BFormDefinition::Height, m_ratio);
        const int edge = forms::toDevicePixels(60, m_ratio);
        QCOMPARE(inkBounds(shot, QRect(20, 0, shot.width() - 40, bar + 10), back).height(), bar);
        QCOMPARE(inkBounds(shot, QRect(20, shot.height() - 3 * edge, shot.width() - 40, 3 * edge), back).height(),
                 edge);
        QCOMPARE(inkBounds(shot, QRect(0, bar + 10, 3 * edge, shot.height() / 2), back).width(), edge);

        const QString skin = QLatin1String(BFormDefinition::PP.resource);
        const QSize layout = QImage(skin).size();
        const QPixmap made = forms::densityIcon(skin).pixmap(layout, m_ratio);
        QCOMPARE(made.devicePixelRatio(), m_ratio);
        const QImage picture = made.toImage().convertToFormat(QImage::Format_RGB32);
        const int W = w->BForm1->widthTwips();
        const int Pw = forms::toTwips(layout.width());
        const QPoint source(forms::toDevicePixels(Pw - 1000, m_ratio), 0);
        const QRect right(QPoint(forms::toDevicePixels(W - 1000, m_ratio), 0),
                          QSize(picture.width() - source.x(), bar));
        QCOMPARE(differences(shot, right & shot.rect(), picture, source), 0);
    }

    // Printed on the bar at the screen's resolution, not enlarged: at ratio 2 not every 2 × 2 block is one colour.
    void captionIsPrintedAtTheScreensResolution()
    {
        if (m_ratio != 2.0)
            QSKIP("checked at ratio 2");
        const QImage shot = onScreen(*w);
        const QRect caption(forms::toDevicePixels(120, m_ratio), forms::toDevicePixels(100, m_ratio), 120, 24);
        int split = 0;
        for (int y = caption.top(); y < caption.bottom(); y += 2) {
            for (int x = caption.left(); x < caption.right(); x += 2) {
                const QRgb a = shot.pixel(x, y);
                split += a != shot.pixel(x + 1, y) || a != shot.pixel(x, y + 1) || a != shot.pixel(x + 1, y + 1);
            }
        }
        QVERIFY(split > 0);
    }

    void aboutPictureIsTheOneMadeForThisDensity()
    {
        w->gy->click();
        QTRY_VERIFY(guanyu::exists());
        guanyu &about = guanyu::instance();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QImage shot = onScreen(about);
        QVERIFY(sameEdges(shot.rect(), device(0, 0, About::Width, About::Height, m_ratio)));
        const QString resource = QLatin1String(About::Picture);
        const QPixmap made = forms::densityIcon(resource).pixmap(QImage(resource).size(), m_ratio);
        QCOMPARE(made.devicePixelRatio(), m_ratio);
        const QImage picture = made.toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(differences(shot, picture.rect(), picture, {0, 0}), 0);
    }
};

int main(int argc, char *argv[])
{
    // Room for the lookup window at ratio 2.
    return runX11Test<DesktopScaleTest>(argc, argv, false, QStringLiteral("2048x1536x24"));
}

#include "tst_desktop_scale.moc"
