// What the screen shows, on a real X server at 96 dots per inch: both windows' pixels against their layouts.
#include "about/guanyu.h"
#include "about/guanyuDefinition.h"
#include "forms/Twips.h"
#include "lookup/FlatButton.h"
#include "lookup/frmListSearchDefinition.h"

#include <QImage>
#include <QScreen>

#include <cstdio>

#include "DesktopFixture.h"
#include "LookupFixture.h"
#include "XServer.h"

using namespace DesktopFixture;
using namespace LookupFixture;

namespace {

namespace Lookup = frmListSearchDefinition;
namespace About = guanyuDefinition;

QRect pixels(const forms::Geometry &g)
{
    return forms::toPixels(g.left, g.top, g.width, g.height);
}

QRect pixels(const forms::Control &c)
{
    return pixels(c.geometry);
}

QRgb rgb(quint32 definitionColour)
{
    return forms::Runtime::color(definitionColour).rgb();
}

} // namespace

class DesktopLooksTest : public QObject
{
    Q_OBJECT

private:
    frmListSearch *w = nullptr;

private slots:
    void initTestCase()
    {
        forms::Runtime::start(*qApp);
        QScreen *screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->logicalDotsPerInch(), 96.0);
        QCOMPARE(screen->devicePixelRatio(), 1.0);
    }

    void init()
    {
        w = &freshWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void cleanup() { closeAboutWindow(); }

    void lookupWindowControlsFillTheirLayoutRectangles_data()
    {
        QTest::addColumn<QRect>("layout");
        for (const forms::Control *control :
             {&Lookup::txtSearch, &Lookup::lstSearch, &Lookup::Text2, &Lookup::Text1, &Lookup::gy})
            QTest::newRow(control->name) << pixels(control->geometry);
    }

    // Each box, list and button is drawn exactly over its rectangle: around it the window's background shows.
    void lookupWindowControlsFillTheirLayoutRectangles()
    {
        QFETCH(QRect, layout);
        const QImage shot = onScreen(*w);
        QCOMPARE(shot.size(), QSize(forms::toPixels(Lookup::Width), forms::toPixels(Lookup::Height)));
        QCOMPARE(inkBounds(shot, layout.adjusted(-6, -6, 6, 6), rgb(Lookup::BackColor)), layout);
    }

    void lookupWindowHeadingStaysInItsRectangle()
    {
        const QImage shot = onScreen(*w);
        const QRect layout = pixels(Lookup::Label1.geometry);
        const QRect ink = inkBounds(shot, layout.adjusted(-6, -6, 6, 6), rgb(Lookup::BackColor));
        QVERIFY(!ink.isEmpty());
        QVERIFY2(
            layout.contains(ink),
            qPrintable(QStringLiteral("ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    }

    // The title bar covers the top 405 twips at full width, the painted frame 60 twips along the sides and bottom;
    // between them the window's background.
    void lookupWindowFrameHasItsLayoutWidths()
    {
        const QImage shot = onScreen(*w);
        const int width = shot.width();
        const int height = shot.height();
        const QRgb back = rgb(Lookup::BackColor);
        const int bar = forms::toPixels(405);
        const int edge = forms::toPixels(60);
        QCOMPARE(inkBounds(shot, QRect(10, 0, width - 20, bar + 10), back), QRect(10, 0, width - 20, bar));
        QCOMPARE(inkBounds(shot, QRect(10, height - 15, width - 20, 15), back),
                 QRect(10, height - edge, width - 20, edge));
        QCOMPARE(inkBounds(shot, QRect(0, bar + 5, 12, height - bar - 30), back),
                 QRect(0, bar + 5, edge, height - bar - 30));
        QCOMPARE(inkBounds(shot, QRect(width - 12, bar + 5, 12, height - bar - 30), back),
                 QRect(width - edge, bar + 5, edge, height - bar - 30));
    }

    // The picture at the top left pixel for pixel, the two labels' red text inside their rectangles, black
    // everywhere else.
    void aboutWindowMatchesItsLayout()
    {
        w->gy->click();
        QTRY_VERIFY(guanyu::exists());
        guanyu &about = guanyu::instance();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QImage shot = onScreen(about);
        QCOMPARE(shot.size(), QSize(forms::toPixels(About::Width), forms::toPixels(About::Height)));

        const QImage picture = QImage(QLatin1String(About::Picture)).convertToFormat(QImage::Format_RGB32);
        QVERIFY(pixels(About::Image1).contains(picture.rect()));
        QCOMPARE(shot.copy(picture.rect()), picture);

        const QRgb black = rgb(About::Black);
        const QRgb red = rgb(About::Red);
        for (const forms::Control *label : {&About::Label1, &About::web}) {
            const QRect ink = inkBounds(shot, pixels(*label).adjusted(-4, -4, 4, 4), black);
            QVERIFY2(!ink.isEmpty() && pixels(*label).contains(ink), label->name);
        }
        int stray = 0;
        int redText = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QPoint at(x, y);
                const QRgb pixel = shot.pixel(at) & 0xFFFFFF;
                if (pixels(About::Label1).contains(at) || pixels(About::web).contains(at))
                    redText += pixel == (red & 0xFFFFFF);
                else if (!picture.rect().contains(at))
                    stray += pixel != (black & 0xFFFFFF);
            }
        }
        QCOMPARE(stray, 0);
        QVERIFY(redText > 0);
    }
};

KESTRAVA_X11_TEST_MAIN(DesktopLooksTest, false)
#include "tst_desktop_looks.moc"
