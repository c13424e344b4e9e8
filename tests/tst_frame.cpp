// The title-bar control on its own: stored settings, properties, skin painting, image buttons and events.
// Mouse events go through the window, as the platform routes them: capture after a press, double clicks.
#define QTEST_QPA_MOUSE_HANDLING

#include "forms/Errors.h"
#include "forms/Runtime.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "FrameFixture.h"

using namespace FrameFixture;

namespace {

constexpr int BarRows = 27;                   // 405 twips
constexpr QRgb DefaultBackColor = 0xFFECE9DA; // RGB 236, 233, 218
constexpr QRgb HostBackColor = 0xFFE0DCE0;

// The skin column that shows in column x of a bar w pixels wide: the right piece (the skin's last 67 columns,
// W - 1000 twips to the nearest pixel) over the left piece (30 columns) over the fillers (skin columns 20 … 39,
// repeated from column 20 on).
int skinColumnOfBar(int x, int w, int skinWidth)
{
    if (x >= w - 67)
        return x - w + skinWidth;
    if (x < 30)
        return x;
    return 20 + x % 20;
}

// The skin pixel that shows at (x, y) of a window w × h wearing its frame, or (-1, -1) where the window's own
// back colour shows: corners (30 and 33 columns, the right one last) over the side strips (4 columns, skin rows
// 53 … 72 from row 20 down) over the bottom band (4 rows, skin columns 20 … 39 from column 20 on).
QPoint skinPixelOfFrame(int x, int y, int w, int h)
{
    const int bottom = h - 4;
    if (y >= bottom) {
        if (x >= w - 33)
            return {x - w + 94, y - bottom + 81};
        if (x < 30)
            return {x, y - bottom + 81};
    }
    if (y >= 20 && x >= w - 4)
        return {x - w + 94, 53 + (y - 20) % 20};
    if (y >= 20 && x < 4)
        return {x, 53 + (y - 20) % 20};
    if (y >= bottom && x >= 20)
        return {20 + x % 20, y - bottom + 81};
    return {-1, -1};
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

bool isGlyphWhite(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

QString firstPixelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2)").arg(x).arg(y);
    return {};
}

QPoint centre(QWidget *widget)
{
    return widget->geometry().center();
}

} // namespace

class FrameTest : public QObject
{
    Q_OBJECT

private:
    QImage m_skin;
    std::unique_ptr<Host> m_host;
    BForm *bar = nullptr;

    void showHost(QSize size, const forms::PropertyBag &settings = {})
    {
        m_host = std::make_unique<Host>(size, settings);
        bar = m_host->bar;
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    QImage barImage() const { return surfaceImage(*bar); }

    // True where every pixel of the rectangle is plain bar: the colour of the same row in the filler columns,
    // give or take the JPEG noise beside the outline (a glyph is white on blue).
    bool isPlainBar(const QImage &image, const QRect &rect, int plainColumn) const
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (!near(image.pixel(x, y), image.pixel(plainColumn, y), 32))
                    return false;
        return true;
    }

    bool holdsGlyph(const QImage &image, const QRect &rect) const
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (isGlyphWhite(image.pixel(x, y)))
                    return true;
        return false;
    }

    // Runs mouse steps written as "move|press|release|dblclick TARGET [left|right|middle]", TARGET being Pclose,
    // Pmin, bar (the bar's own surface) or outside (above the window).
    void runMouseSteps(const QStringList &steps)
    {
        QWindow *window = m_host->windowHandle();
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            QPoint at;
            if (words.at(1) == QLatin1String("bar"))
                at = QPoint(200, 12);
            else if (words.at(1) == QLatin1String("outside"))
                at = QPoint(200, -30);
            else
                at = centre(child(*bar, words.at(1).toLatin1().constData()));
            const QString name = words.value(2, QStringLiteral("left"));
            const Qt::MouseButton button = name == QLatin1String("right")    ? Qt::RightButton
                                           : name == QLatin1String("middle") ? Qt::MiddleButton
                                                                             : Qt::LeftButton;
            if (words.at(0) == QLatin1String("move"))
                QTest::mouseMove(window, at);
            else if (words.at(0) == QLatin1String("press"))
                QTest::mousePress(window, button, {}, at);
            else if (words.at(0) == QLatin1String("release"))
                QTest::mouseRelease(window, button, {}, at);
            else
                QTest::mouseDClick(window, button, {}, at);
        }
    }

    // What the button shows over the bar: nothing, or one of the pictures, from its top-left corner.
    QString look(const char *button, const char *hover, const char *pressed) const
    {
        QWidget *widget = child(*bar, button);
        QImage shown(widget->size(), QImage::Format_ARGB32);
        shown.fill(Qt::transparent);
        widget->render(&shown, QPoint(), QRegion(), {});
        const auto shows = [&](const QImage &picture) {
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb expected = picture.valid(x, y) ? picture.pixel(x, y) : qRgba(0, 0, 0, 0);
                    if (shown.pixel(x, y) != expected)
                        return false;
                }
            }
            return true;
        };
        const auto picture = [](const char *name) {
            return QImage(QStringLiteral(":/BForm/%1.jpg").arg(QLatin1String(name)))
                .convertToFormat(QImage::Format_ARGB32);
        };
        if (shows(QImage()))
            return QStringLiteral("rest");
        if (shows(picture(hover)))
            return QStringLiteral("hover");
        if (shows(picture(pressed)))
            return QStringLiteral("pressed");
        return QStringLiteral("other");
    }

private slots:
    void initTestCase()
    {
        m_skin = skin();
        QCOMPARE(m_skin.size(), QSize(94, 85));
    }

    void cleanup()
    {
        // Release whatever a test left held, so that the next window starts without a capture.
        if (m_host)
            QTest::mouseRelease(m_host->windowHandle(), Qt::LeftButton, {}, QPoint(0, 0));
        m_host.reset();
        bar = nullptr;
    }

    void aNewControlHasItsDefaultsAndStaysBlankUntilItsFirstResize()
    {
        QWidget parent;
        auto *control = new BForm(&parent);
        QCOMPARE(control->BackColor(), QStringLiteral("14346732"));
        QCOMPARE(control->caption(), QStringLiteral("NewForm"));
        // Never resized: Qt would raise the first resize on the first painting.
        control->setAttribute(Qt::WA_PendingResizeEvent, false);
        const QImage blank = surfaceImage(*control);
        for (int y = 0; y < blank.height(); ++y)
            for (int x = 0; x < blank.width(); ++x)
                QCOMPARE(blank.pixel(x, y), DefaultBackColor);
        control->setWidthTwips(3000);
        QCOMPARE(control->heightTwips(), 405);
        QCOMPARE(surfaceImage(*control).pixel(0, 0), m_skin.pixel(0, 0));
    }

    void theBarIsTheSkinsPiecesSeamlesslyTiled_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("the lookup window, 13110 twips") << 874;
        QTest::newRow("a multiple of 300 twips") << 800;
        QTest::newRow("one pixel past a multiple") << 301;
        QTest::newRow("just wider than both pieces") << 97;
        QTest::newRow("under 1450 twips: the right piece covers the left") << 80;
        QTest::newRow("exactly the right piece") << 67;
        QTest::newRow("under 1000 twips: only the right piece's right part") << 40;
        QTest::newRow("one pixel") << 1;
    }

    void theBarIsTheSkinsPiecesSeamlesslyTiled()
    {
        QFETCH(int, width);
        showHost(QSize(width, 60), {{QStringLiteral("Caption"), QString()}});
        const QImage image = barImage();
        QCOMPARE(image.size(), QSize(width, BarRows));
        for (int y = 0; y < BarRows; ++y) {
            for (int x = 0; x < width; ++x) {
                if (image.pixel(x, y) != m_skin.pixel(skinColumnOfBar(x, width, m_skin.width()), y))
                    QFAIL(qPrintable(QStringLiteral("bar pixel (%1, %2) is not the skin's").arg(x).arg(y)));
            }
        }
    }

    void theBackColourNeverShows_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 874;
        QTest::newRow("a multiple of 300 twips") << 800;
        QTest::newRow("narrower than the right piece") << 50;
    }

    void theBackColourNeverShows()
    {
        QFETCH(int, width);
        showHost(QSize(width, 60));
        bar->setBackColor(QStringLiteral("16711935")); // &H00FF00FF&
        const QImage image = barImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY(image.pixel(x, y) != qRgb(255, 0, 255));
    }

    void theHeightAlwaysReturnsTo405()
    {
        showHost(QSize(300, 60));
        bar->setHeightTwips(1200);
        QCOMPARE(bar->heightTwips(), 405);
        bar->resize(200, 50);
        QCOMPARE(bar->height(), BarRows);
        m_host->resize(500, 80);
        QCOMPARE(bar->heightTwips(), 405);
        QCOMPARE(bar->widthTwips(), 7500);
        QCOMPARE(barImage().size(), QSize(500, BarRows));
    }

    void theCaptionIsPrintedLastInWhiteFromItsCell()
    {
        showHost(QSize(874, 60), {{QStringLiteral("Caption"), QString()}});
        const QImage bare = barImage();
        // What the screen shows of the bar is what it paints.
        const QImage shown = m_host->grab(QRect(0, 0, 874, BarRows)).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(firstPixelDifference(bare, shown), QString());

        bar->setCaption(QStringLiteral("Kestrava"));
        QImage printed = barImage();
        QRect drawn;
        for (int y = 0; y < BarRows; ++y) {
            for (int x = 0; x < 874; ++x) {
                if (printed.pixel(x, y) == bare.pixel(x, y))
                    continue;
                QCOMPARE(printed.pixel(x, y), qRgb(255, 255, 255)); // glyphs only, never blended
                drawn |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!drawn.isEmpty());
        QVERIFY2(drawn.left() >= 8 && drawn.top() >= 7, "the text cell starts at (120, 100) twips");
        QVERIFY(drawn.right() < 200);

        // A caption reaching the right piece is printed over it and over the glyphs.
        bar->setCaption(QString(300, u'W'));
        printed = barImage();
        bool overClose = false;
        for (int y = 5; y < 26; ++y)
            for (int x = 874 - 24; x < 874 - 3; ++x)
                overClose = overClose || printed.pixel(x, y) != bare.pixel(x, y);
        QVERIFY(overClose);
    }

    void writingAPropertyRepaintsAndMarksItChanged_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::newRow("BackColor, the same value") << "BackColor"
                                                   << "14346732";
        QTest::newRow("BackColor, a new value") << "BackColor"
                                                << "255";
        QTest::newRow("caption, the same text") << "Caption"
                                                << "NewForm";
        QTest::newRow("caption, a new text") << "Caption"
                                             << "Kestrava";
    }

    void writingAPropertyRepaintsAndMarksItChanged()
    {
        QFETCH(QString, property);
        QFETCH(QString, value);
        showHost(QSize(300, 60));
        QVERIFY(!bar->isPropertyChanged(QStringLiteral("BackColor")));
        QVERIFY(!bar->isPropertyChanged(QStringLiteral("Caption")));
        if (property == QLatin1String("BackColor"))
            bar->setBackColor(value);
        else
            bar->setCaption(value);
        QCOMPARE(barImage().pixel(0, 0), m_skin.pixel(0, 0));
        QVERIFY(bar->isPropertyChanged(property));
        const QString other =
            property == QLatin1String("BackColor") ? QStringLiteral("Caption") : QStringLiteral("BackColor");
        QVERIFY(!bar->isPropertyChanged(other));
        QCOMPARE(property == QLatin1String("BackColor") ? bar->BackColor() : bar->caption(), value);
    }

    void backColorTakesTheRuntimesNumberConversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QString>("error");
        QTest::newRow("the default") << "14346732"
                                     << "14346732"
                                     << "";
        QTest::newRow("zero is black") << "0"
                                       << "0"
                                       << "";
        QTest::newRow("a half rounds to even, down") << "2.5"
                                                     << "2"
                                                     << "";
        QTest::newRow("a half rounds to even, up") << "3.5"
                                                   << "4"
                                                   << "";
        QTest::newRow("a negative half") << "-2.5"
                                         << "-2"
                                         << "";
        QTest::newRow("more than a half") << "2.5000000000000001"
                                          << "3"
                                          << "";
        QTest::newRow("spaces around, a sign") << "  +42 "
                                               << "42"
                                               << "";
        QTest::newRow("an exponent") << "1.4606046E7"
                                     << "14606046"
                                     << "";
        QTest::newRow("the top bit set reads negative") << "-2147483633"
                                                        << "-2147483633"
                                                        << "";
        QTest::newRow("the smallest") << "-2147483648.5"
                                      << "-2147483648"
                                      << "";
        QTest::newRow("the largest") << "2147483647"
                                     << "2147483647"
                                     << "";
        QTest::newRow("rounds past the largest") << "2147483647.5"
                                                 << ""
                                                 << "Overflow";
        QTest::newRow("an unsigned colour") << "4294967295"
                                            << ""
                                            << "Overflow";
        QTest::newRow("far too large") << "1e400"
                                       << ""
                                       << "Overflow";
        QTest::newRow("words") << "blue"
                               << ""
                               << "TypeMismatch";
        QTest::newRow("empty") << ""
                               << ""
                               << "TypeMismatch";
        QTest::newRow("a number and more") << "12px"
                                           << ""
                                           << "TypeMismatch";
        QTest::newRow("a bare point") << "."
                                      << ""
                                      << "TypeMismatch";
        QTest::newRow("hexadecimal is not decimal") << "&HFF"
                                                    << ""
                                                    << "TypeMismatch";
    }

    void backColorTakesTheRuntimesNumberConversion()
    {
        QFETCH(QString, text);
        QFETCH(QString, readBack);
        QFETCH(QString, error);
        showHost(QSize(300, 60));
        const QImage before = barImage();
        if (error == QLatin1String("Overflow")) {
            QVERIFY_THROWS_EXCEPTION(forms::Overflow, bar->setBackColor(text));
        } else if (error == QLatin1String("TypeMismatch")) {
            QVERIFY_THROWS_EXCEPTION(forms::TypeMismatch, bar->setBackColor(text));
        } else {
            bar->setBackColor(text);
            QCOMPARE(bar->BackColor(), readBack);
            // Under the bar shows the back colour that the number stands for.
            QCOMPARE(bar->palette().color(QPalette::Window).rgb(),
                     forms::Runtime::color(static_cast<quint32>(readBack.toInt())).rgb());
            return;
        }
        QCOMPARE(bar->BackColor(), QStringLiteral("14346732"));
        QVERIFY(!bar->isPropertyChanged(QStringLiteral("BackColor")));
        QCOMPARE(firstPixelDifference(barImage(), before), QString());
    }

    void loadingTakesTheStoredSettingsOrTheirDefaults_data()
    {
        QTest::addColumn<QVariant>("backColor");
        QTest::addColumn<QVariant>("caption");
        QTest::addColumn<QString>("expectedBackColor");
        QTest::addColumn<QString>("expectedCaption");
        const QVariant missing;
        QTest::newRow("both stored") << QVariant(14606046) << QVariant(QStringLiteral("Kestrava")) << "14606046"
                                     << "Kestrava";
        QTest::newRow("no caption") << QVariant(14606046) << missing << "14606046"
                                    << "NewForm";
        QTest::newRow("no back colour") << missing << QVariant(QStringLiteral("Kestrava")) << "14346732"
                                        << "Kestrava";
        QTest::newRow("nothing stored") << missing << missing << "14346732"
                                        << "NewForm";
        QTest::newRow("a back colour stored as text") << QVariant(QStringLiteral("255")) << missing << "255"
                                                      << "NewForm";
        QTest::newRow("a caption stored as a number") << missing << QVariant(42) << "14346732"
                                                      << "42";
        QTest::newRow("an empty caption") << missing << QVariant(QString()) << "14346732"
                                          << "";
    }

    void loadingTakesTheStoredSettingsOrTheirDefaults()
    {
        QFETCH(QVariant, backColor);
        QFETCH(QVariant, caption);
        QFETCH(QString, expectedBackColor);
        QFETCH(QString, expectedCaption);
        forms::PropertyBag stored;
        if (backColor.isValid())
            stored.writeProperty(QStringLiteral("BackColor"), backColor);
        if (caption.isValid())
            stored.writeProperty(QStringLiteral("Caption"), caption);

        QWidget parent;
        auto *control = new BForm(&parent);
        control->setWidthTwips(3000);
        control->readProperties(stored);
        QCOMPARE(control->BackColor(), expectedBackColor);
        QCOMPARE(control->caption(), expectedCaption);
        QVERIFY(!control->isPropertyChanged(QStringLiteral("BackColor")));
        QVERIFY(!control->isPropertyChanged(QStringLiteral("Caption")));
        QCOMPARE(surfaceImage(*control).pixel(0, 0), m_skin.pixel(0, 0));
    }

    void savingWritesBothSettingsAndRepaints()
    {
        QWidget parent;
        auto *control = new BForm(&parent);
        control->setWidthTwips(3000);
        control->setBackColor(QStringLiteral("-2147483633"));
        control->setCaption(QStringLiteral("汇编"));
        forms::PropertyBag saved;
        control->writeProperties(saved);
        QCOMPARE(surfaceImage(*control).pixel(0, 0), m_skin.pixel(0, 0));
        QVERIFY(!control->isPropertyChanged(QStringLiteral("BackColor")));
        const QVariant backColor = saved.readProperty(QStringLiteral("BackColor"), {});
        QCOMPARE(backColor.typeId(), QMetaType::Int); // stored as a 32-bit integer
        QCOMPARE(backColor.toInt(), -2147483633);
        QCOMPARE(saved.readProperty(QStringLiteral("Caption"), {}).toString(), QStringLiteral("汇编"));

        auto *reloaded = new BForm(&parent);
        reloaded->readProperties(saved);
        QCOMPARE(reloaded->BackColor(), QStringLiteral("-2147483633"));
        QCOMPARE(reloaded->caption(), QStringLiteral("汇编"));
    }

    void aStoredBackColorThatIsNoNumberFailsTheLoad_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("overflow");
        QTest::newRow("text") << QVariant(QStringLiteral("navy")) << false;
        QTest::newRow("a number too large, as text") << QVariant(QStringLiteral("99999999999")) << true;
        QTest::newRow("a number too large") << QVariant(3e10) << true;
        QTest::newRow("an unsigned value past the signed range") << QVariant(quint32(0x80000000u)) << true;
    }

    void aStoredBackColorThatIsNoNumberFailsTheLoad()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, overflow);
        QWidget parent;
        auto *control = new BForm(&parent);
        control->setWidthTwips(3000);
        const QImage before = surfaceImage(*control);
        const forms::PropertyBag settings{{QStringLiteral("BackColor"), stored},
                                          {QStringLiteral("Caption"), QStringLiteral("Kestrava")}};
        if (overflow)
            QVERIFY_THROWS_EXCEPTION(forms::Overflow, control->readProperties(settings));
        else
            QVERIFY_THROWS_EXCEPTION(forms::TypeMismatch, control->readProperties(settings));
        QCOMPARE(control->BackColor(), QStringLiteral("14346732"));
        QCOMPARE(control->caption(), QStringLiteral("NewForm"));
        QCOMPARE(firstPixelDifference(surfaceImage(*control), before), QString());
    }

    void theButtonBoxesHoldThePaintedGlyphs_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("the lookup window") << 874;
        QTest::newRow("narrow") << 301;
    }

    void theButtonBoxesHoldThePaintedGlyphs()
    {
        QFETCH(int, width);
        showHost(QSize(width, 60), {{QStringLiteral("Caption"), QString()}});
        QWidget *Pclose = child(*bar, "Pclose");
        QWidget *Pmin = child(*bar, "Pmin");
        // (W - 360, 70) and (W - 720, 70), 315 twips square.
        QCOMPARE(Pclose->geometry(), QRect(width - 24, 5, 21, 21));
        QCOMPARE(Pmin->geometry(), QRect(width - 48, 5, 21, 21));
        QCOMPARE(Pclose->toolTip(), QStringLiteral("退出"));
        QCOMPARE(Pmin->toolTip(), QStringLiteral("最小化"));

        const QImage image = barImage();
        const int plain = width - 100;
        QVERIFY(holdsGlyph(image, Pmin->geometry()));
        QVERIFY(holdsGlyph(image, Pclose->geometry()));
        // Outside the two boxes the right piece holds plain bar (the last column is the outline).
        const QRegion rightPiece(QRect(width - 67, 0, 66, BarRows));
        for (const QRect &rect : rightPiece - Pmin->geometry() - Pclose->geometry())
            QVERIFY2(isPlainBar(image, rect, plain), qPrintable(QStringLiteral("glyph in %1,%2 %3x%4")
                                                                    .arg(rect.x())
                                                                    .arg(rect.y())
                                                                    .arg(rect.width())
                                                                    .arg(rect.height())));
    }

    void nominPaintsPlainBarOverTheMinimizeGlyphUntilTheNextRepaint()
    {
        showHost(QSize(874, 60), {{QStringLiteral("Caption"), QStringLiteral("Kestrava")}});
        QWidget *Pmin = child(*bar, "Pmin");
        const QImage before = barImage();
        bar->Nomin();
        QVERIFY(Pmin->isHidden());
        const QImage once = barImage();
        QVERIFY(isPlainBar(once, Pmin->geometry(), 874 - 100));
        // The patch spans W - 830 … W - 430; the caption printed again over itself leaves it as it was.
        for (int y = 0; y < BarRows; ++y)
            for (int x = 0; x < 874; ++x)
                if (x < 874 - 55 || x >= 874 - 28)
                    QCOMPARE(once.pixel(x, y), before.pixel(x, y));

        bar->Nomin();
        QCOMPARE(firstPixelDifference(barImage(), once), QString());
        QVERIFY(Pmin->isHidden());

        m_host->resize(800, 60);
        QVERIFY(holdsGlyph(barImage(), QRect(800 - 48, 5, 21, 21)));
        QVERIFY(Pmin->isHidden());
        bar->Nomin();
        bar->setCaption(QStringLiteral("Kestrava"));
        QVERIFY(holdsGlyph(barImage(), QRect(800 - 48, 5, 21, 21)));
        QVERIFY(Pmin->isHidden());
    }

    void printformPaintsTheSidesTheBottomAndTheCorners_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("the lookup window") << QSize(874, 548);
        QTest::newRow("a multiple of 300 twips") << QSize(300, 100);
        QTest::newRow("lower than 300 twips, narrower than 950") << QSize(50, 15);
        QTest::newRow("corners just meeting") << QSize(63, 300);
    }

    void printformPaintsTheSidesTheBottomAndTheCorners()
    {
        QFETCH(QSize, size);
        showHost(size);
        const QImage image = surfaceImage(*m_host);
        QCOMPARE(image.size(), size);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QPoint from = skinPixelOfFrame(x, y, size.width(), size.height());
                const QRgb expected = from.x() < 0 ? HostBackColor : m_skin.pixel(from);
                if (image.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("frame pixel (%1, %2)").arg(x).arg(y)));
            }
        }
    }

    void imageButtonsChangeTheirLook_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("minimize");
        QTest::newRow("at rest") << QStringList{} << "rest"
                                 << "rest";
        QTest::newRow("movement over close") << QStringList{"move Pclose"} << "hover"
                                             << "rest";
        QTest::newRow("movement over minimize") << QStringList{"move Pmin"} << "rest"
                                                << "hover";
        QTest::newRow("straight from one button to the other") << QStringList{"move Pclose", "move Pmin"} << "hover"
                                                               << "hover";
        QTest::newRow("movement over the bar takes both off")
            << QStringList{"move Pclose", "move Pmin", "move bar"} << "rest"
            << "rest";
        QTest::newRow("a left press") << QStringList{"move Pclose", "press Pclose"} << "pressed"
                                      << "rest";
        QTest::newRow("a right press") << QStringList{"press Pclose right"} << "pressed"
                                       << "rest";
        QTest::newRow("a middle press") << QStringList{"press Pmin middle"} << "rest"
                                        << "pressed";
        QTest::newRow("moving while held, over the bar") << QStringList{"press Pclose", "move bar"} << "hover"
                                                         << "rest";
        QTest::newRow("moving while held, over the other button")
            << QStringList{"press Pmin right", "move Pclose"} << "rest"
            << "hover";
        QTest::newRow("the release, anywhere") << QStringList{"press Pclose", "move bar", "release bar"} << "rest"
                                               << "rest";
        QTest::newRow("the release of a right press") << QStringList{"press Pmin right", "release Pmin right"} << "rest"
                                                      << "rest";
        QTest::newRow("leaving the window changes nothing") << QStringList{"move Pclose", "move outside"} << "hover"
                                                            << "rest";
        QTest::newRow("until the bar is moved over again")
            << QStringList{"move Pclose", "move outside", "move bar"} << "rest"
            << "rest";
    }

    void imageButtonsChangeTheirLook()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, close);
        QFETCH(QString, minimize);
        showHost(QSize(874, 60));
        runMouseSteps(steps);
        QCOMPARE(look("Pclose", "Pi4", "pi2"), close);
        QCOMPARE(look("Pmin", "Pi3", "pi1"), minimize);
    }

    void mouseInputRaisesTheEvents_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("mouseDowns");
        QTest::addColumn<int>("closeClicks");
        QTest::addColumn<int>("minClicks");
        QTest::addColumn<int>("dblClicks");
        QTest::newRow("a click on close") << QStringList{"press Pclose", "release Pclose"} << 0 << 1 << 0 << 0;
        QTest::newRow("a click on minimize") << QStringList{"press Pmin", "release Pmin"} << 0 << 0 << 1 << 0;
        QTest::newRow("a right click on a button")
            << QStringList{"press Pclose right", "release Pclose right"} << 0 << 0 << 0 << 0;
        QTest::newRow("a release off the button")
            << QStringList{"press Pmin", "move bar", "release bar"} << 0 << 0 << 0 << 0;
        QTest::newRow("a press on the bar") << QStringList{"press bar"} << 1 << 0 << 0 << 0;
        QTest::newRow("a right press on the bar")
            << QStringList{"press bar right", "release bar right"} << 1 << 0 << 0 << 0;
        QTest::newRow("a double click on the bar") << QStringList{"dblclick bar"} << 1 << 0 << 0 << 1;
        QTest::newRow("a right double click is two presses") << QStringList{"dblclick bar right"} << 2 << 0 << 0 << 0;
    }

    void mouseInputRaisesTheEvents()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, mouseDowns);
        QFETCH(int, closeClicks);
        QFETCH(int, minClicks);
        QFETCH(int, dblClicks);
        showHost(QSize(874, 60));
        QSignalSpy downs(bar, &BForm::MouseDown);
        QSignalSpy closes(bar, &BForm::CloseClick);
        QSignalSpy mins(bar, &BForm::MinClick);
        QSignalSpy doubles(bar, &BForm::DblClick);
        runMouseSteps(steps);
        QCOMPARE(downs.count(), mouseDowns);
        QCOMPARE(closes.count(), closeClicks);
        QCOMPARE(mins.count(), minClicks);
        QCOMPARE(doubles.count(), dblClicks);
    }

    void mouseDownCarriesButtonShiftAndTwips_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("Button");
        QTest::addColumn<int>("Shift");
        QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers() << 1 << 0;
        QTest::newRow("right with Shift") << Qt::RightButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << 2 << 1;
        QTest::newRow("middle with Ctrl and Alt")
            << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << 4 << 6;
    }

    void mouseDownCarriesButtonShiftAndTwips()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, Button);
        QFETCH(int, Shift);
        showHost(QSize(874, 60));
        QSignalSpy downs(bar, &BForm::MouseDown);
        QTest::mousePress(m_host->windowHandle(), button, modifiers, QPoint(100, 10));
        QTest::mouseRelease(m_host->windowHandle(), button, modifiers, QPoint(100, 10));
        QCOMPARE(downs.count(), 1);
        const QList<QVariant> arguments = downs.takeFirst();
        QCOMPARE(arguments.at(0).toInt(), Button);
        QCOMPARE(arguments.at(1).toInt(), Shift);
        QCOMPARE(arguments.at(2).toFloat(), 1500.0f);
        QCOMPARE(arguments.at(3).toFloat(), 150.0f);
    }
};

QTEST_MAIN(FrameTest)
#include "tst_frame.moc"
