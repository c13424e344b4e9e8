// The title-bar control BForm: a skinned title bar with close and minimize buttons for a window without a frame.
#include "frame/BForm.h"

#include "forms/Conversion.h"
#include "forms/Densities.h"
#include "forms/Form.h"
#include "forms/KeyCodes.h"
#include "forms/PropertyBag.h"
#include "forms/Runtime.h"
#include "forms/Twips.h"
#include "frame/BFormDefinition.h"
#include "frame/ImageButton.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

namespace {

namespace Definition = BFormDefinition;

QIcon picture(const Definition::Picture &picture)
{
    return forms::densityIcon(QLatin1String(picture.resource));
}

// The first size is the layout's own: the picture at density 1.
QSize layoutSize(const QIcon &picture)
{
    return picture.availableSizes().value(0);
}

ImageButton *imageButton(QWidget *parent, const Definition::ImageButton &button, const QIcon &hover,
                         const QIcon &pressed)
{
    auto *image = new ImageButton(hover, pressed, parent);
    image->setObjectName(QLatin1String(button.name));
    image->resize(forms::toPixels(button.width), forms::toPixels(button.height));
    image->setToolTip(QString::fromUtf8(button.toolTip));
    return image;
}

// Copies the rectangle (sourceX, sourceY, width, height) of picture to (x, y), at the same size, in twips. The
// edges, not the sizes, are converted to device pixels, so pieces that meet in twips meet in pixels at every
// density, and a picture made for the screen's density is copied pixel for pixel. What falls outside the
// picture is not drawn; a picture made for another density is scaled without smoothing.
void paintPicture(QPainter &painter, qreal ratio, const QPixmap &picture, double x, double y, double sourceX,
                  double sourceY, double width, double height)
{
    const qreal from = picture.devicePixelRatio();
    const auto deviceRect = [](double left, double top, double right, double bottom, qreal density) {
        return QRect(QPoint(forms::toDevicePixels(left, density), forms::toDevicePixels(top, density)),
                     QPoint(forms::toDevicePixels(right, density) - 1, forms::toDevicePixels(bottom, density) - 1));
    };
    QRect source = deviceRect(sourceX, sourceY, sourceX + width, sourceY + height, from);
    QRect target = deviceRect(x, y, x + width, y + height, ratio);
    const QRect clipped = source & picture.rect();
    if (clipped.isEmpty())
        return;
    if (from == ratio) {
        target = QRect(target.topLeft() + clipped.topLeft() - source.topLeft(), clipped.size());
    } else if (clipped != source) {
        const double scale = ratio / from;
        target = QRectF(target.left() + (clipped.left() - source.left()) * scale,
                        target.top() + (clipped.top() - source.top()) * scale, clipped.width() * scale,
                        clipped.height() * scale)
                     .toRect();
    }
    painter.save();
    // In device pixels.
    painter.scale(1 / ratio, 1 / ratio);
    painter.drawPixmap(target, picture, clipped);
    painter.restore();
}

} // namespace

BForm::BForm(QWidget *parent)
    : UserControl(parent), m_caption(QLatin1String(Definition::CaptionDefault)), PP(picture(Definition::PP)),
      Pi4(picture(Definition::Pi4)), Pi3(picture(Definition::Pi3)), pi2(picture(Definition::pi2)),
      pi1(picture(Definition::pi1)), Pclose(imageButton(this, Definition::Pclose, Pi4, pi2)),
      Pmin(imageButton(this, Definition::Pmin, Pi3, pi1))
{
    setObjectName(QLatin1String(Definition::Name));
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFont(forms::Runtime::defaultFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, forms::Runtime::color(Definition::ForeColor));
    setPalette(palette);
    // The bar covers itself whole: Qt need not paint a background under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setBackColorValue(forms::toLong(QString::fromLatin1(Definition::BackColorDefault)));
    connect(Pclose, &QAbstractButton::clicked, this, &BForm::CloseClick);
    connect(Pmin, &QAbstractButton::clicked, this, &BForm::MinClick);
    forms::describe(*Pclose, Definition::Pclose.accessible);
    forms::describe(*Pmin, Definition::Pmin.accessible);
}

QString BForm::BackColor() const
{
    return QString::number(m_backColor);
}

void BForm::setBackColor(const QString &New_BackColor)
{
    setBackColorValue(forms::toLong(New_BackColor));
    PaintTitleBar(caption());
    PropertyChanged(QLatin1String(Definition::BackColorKey));
}

QString BForm::caption() const
{
    return m_caption;
}

void BForm::setCaption(const QString &New_caption)
{
    m_caption = New_caption;
    PaintTitleBar(caption());
    PropertyChanged(QLatin1String(Definition::CaptionKey));
}

void BForm::setBackColorValue(qint32 value)
{
    m_backColor = value;
    // The bar's background before its first painting: the back colour as the screen shows it.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, forms::Runtime::color(static_cast<quint32>(value)));
    setPalette(palette);
}

void BForm::UserControl_ReadProperties(const forms::PropertyBag &PropBag)
{
    setBackColorValue(forms::toLong(
        PropBag.readProperty(QLatin1String(Definition::BackColorKey), QLatin1String(Definition::BackColorDefault))));
    m_caption = PropBag.readProperty(QLatin1String(Definition::CaptionKey), QLatin1String(Definition::CaptionDefault))
                    .toString();
    PaintTitleBar(caption());
}

void BForm::UserControl_WriteProperties(forms::PropertyBag &PropBag)
{
    PropBag.writeProperty(QLatin1String(Definition::BackColorKey), m_backColor);
    PropBag.writeProperty(QLatin1String(Definition::CaptionKey), m_caption);
    PaintTitleBar(caption());
}

int BForm::pictureWidth() const
{
    return forms::toTwips(layoutSize(PP).width());
}

int BForm::pictureHeight() const
{
    return forms::toTwips(layoutSize(PP).height());
}

void BForm::UserControl_Resize()
{
    setHeightTwips(Definition::Height);
    PaintTitleBar(caption());
    const int W = widthTwips();
    Pclose->move(forms::toPixels(W - 360, 70));
    Pmin->move(forms::toPixels(W - 720, 70));
}

void BForm::PaintTitleBar(const QString &caption)
{
    // The caption printed is the property's: the argument is the routine's, kept for its callers.
    Q_UNUSED(caption)
    m_painted = true;
    m_minGlyphCovered = false;
    update();
}

void BForm::Nomin()
{
    m_minGlyphCovered = true;
    Pmin->hide();
    update();
}

void BForm::Printform(forms::Form &frm)
{
    m_framed = &frm;
    frm.update();
}

void BForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_painted)
        return;
    const qreal ratio = devicePixelRatioF();
    const QPixmap skin = PP.pixmap(layoutSize(PP), ratio);
    const int W = widthTwips();
    // The fillers start at 300, and the last one starts beyond the right edge.
    for (int i = 1, last = W / 300 + 1; i <= last; ++i)
        paintPicture(painter, ratio, skin, 300 * i, 0, 300, 0, 300, 450);
    paintPicture(painter, ratio, skin, 0, 0, 0, 0, 450, 450);
    // Right-aligned: skin column Pw - d lands on bar column W - d, glyphs included. Pw - 1000 is 410 twips,
    // 27 1/3 pixels: each edge is rounded to the nearest pixel (Twips.h), so the piece is the skin's columns
    // 27 … 93, drawn from column W - 67 on, pixel for pixel.
    paintPicture(painter, ratio, skin, W - 1000, 0, pictureWidth() - 1000, 0, 1000, 450);
    if (m_minGlyphCovered)
        paintPicture(painter, ratio, skin, W - 830, 0, pictureWidth() - 1200, 0, 400, 450);

    // Glyph pixels are set, never blended, in the control's font and foreground colour, from the text cell at
    // (120, 100).
    QFont font = this->font();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoAntialias));
    const QFontMetrics metrics(font, this);
    const QPoint cell = forms::toPixels(120, 100);
    painter.setFont(font);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(cell.x(), cell.y() + metrics.ascent(), m_caption);
}

void BForm::paintFrame(QWidget &host, const QRegion &region) const
{
    if (m_framed != &host)
        return;
    QPainter painter(&host);
    painter.setClipRegion(region);
    painter.fillRect(host.rect(), host.palette().color(host.backgroundRole()));
    // The strips run along the left, right and bottom edges: a repaint inside them (a control's background) has
    // none of them to draw.
    const int edge = forms::toPixels(60) + 1;
    if (painter.hasClipping() && painter.clipRegion().subtracted(host.rect().adjusted(edge, 0, -edge, -edge)).isEmpty())
        return;
    const qreal ratio = host.devicePixelRatioF();
    const QPixmap skin = PP.pixmap(layoutSize(PP), ratio);
    const int W = forms::toTwips(host.width());
    const int H = forms::toTwips(host.height());
    const int Pw = pictureWidth();
    const int Ph = pictureHeight();
    for (int i = 1, last = W / 300 + 1; i <= last; ++i)
        paintPicture(painter, ratio, skin, 300 * i, H - 60, 300, Ph - 60, 300, 60);
    for (int i = 1, last = H / 300 + 1; i <= last; ++i)
        paintPicture(painter, ratio, skin, 0, 300 * i, 0, 800, 60, 300);
    for (int i = 1, last = H / 300 + 1; i <= last; ++i)
        paintPicture(painter, ratio, skin, W - 60, 300 * i, Pw - 60, 800, 60, 300);
    // The corners come last and cover the ends of the strips.
    paintPicture(painter, ratio, skin, 0, H - 60, 0, Ph - 60, 450, 60);
    paintPicture(painter, ratio, skin, W - 500, H - 60, Pw - 500, Ph - 60, 500, 60);
}

void BForm::mousePressEvent(QMouseEvent *event)
{
    const int button = forms::mouseButton(event->button());
    if (button == 0)
        return;
    const QPointF at = event->position() * forms::TwipsPerPixel;
    emit MouseDown(button, forms::shiftState(event->modifiers()), static_cast<float>(at.x()),
                   static_cast<float>(at.y()));
}

void BForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a left double click is the double click; other buttons' second press is a press.
    if (event->button() == Qt::LeftButton)
        emit DblClick();
    else
        mousePressEvent(event);
}

void BForm::mouseMoveEvent(QMouseEvent *)
{
    Pclose->setLook(ImageButton::Look::Rest);
    Pmin->setLook(ImageButton::Look::Rest);
}
