// The title-bar control BForm: a skinned title bar with close and minimize buttons for a window without a frame.
#include "frame/BForm.h"

#include "forms/Accessibility.h"
#include "forms/Conversion.h"
#include "forms/Form.h"
#include "forms/KeyCodes.h"
#include "forms/Picture.h"
#include "forms/PropertyBag.h"
#include "forms/Runtime.h"
#include "forms/Surface.h"
#include "forms/Twips.h"
#include "frame/BFormDefinition.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace {

namespace Definition = BFormDefinition;

forms::PictureBox *pictureHolder(QWidget *parent, const Definition::Picture &picture)
{
    auto *holder = new forms::PictureBox(QLatin1String(picture.resource), parent);
    holder->setObjectName(QLatin1String(picture.name));
    return holder;
}

// An image button draws no background: while it holds no picture, the glyph painted on the bar shows through.
QLabel *imageButton(QWidget *parent, const Definition::ImageButton &button)
{
    auto *image = new QLabel(parent);
    image->setObjectName(QLatin1String(button.name));
    image->resize(forms::toPixels(button.width), forms::toPixels(button.height));
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setToolTip(QString::fromUtf8(button.toolTip));
    image->setFocusPolicy(Qt::NoFocus);
    image->setMouseTracking(true);
    return image;
}

} // namespace

BForm::BForm(QWidget *parent)
    : UserControl(parent), m_caption(QLatin1String(Definition::CaptionDefault)),
      PP(pictureHolder(this, Definition::PP)), Pi4(pictureHolder(this, Definition::Pi4)),
      Pi3(pictureHolder(this, Definition::Pi3)), pi2(pictureHolder(this, Definition::pi2)),
      pi1(pictureHolder(this, Definition::pi1)), Pclose(imageButton(this, Definition::Pclose)),
      Pmin(imageButton(this, Definition::Pmin))
{
    setObjectName(QLatin1String(Definition::Name));
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFont(forms::Runtime::defaultFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, forms::Runtime::color(Definition::ForeColor));
    setPalette(palette);
    setBackColorValue(forms::toLong(QString::fromLatin1(Definition::BackColorDefault)));
    surface().cls();
    Pclose->installEventFilter(this);
    Pmin->installEventFilter(this);
    forms::describe(*this, Definition::AccessibleTexts);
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
    // The surface clears to the palette's background: the back colour as the screen shows it.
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
    return forms::toTwips(PP->width());
}

int BForm::pictureHeight() const
{
    return forms::toTwips(PP->height());
}

void BForm::UserControl_Resize()
{
    setHeight(Definition::Height);
    PaintTitleBar(caption());
    const int W = width();
    Pclose->move(forms::toPixels(W - 360, 70));
    Pmin->move(forms::toPixels(W - 720, 70));
}

void BForm::PaintTitleBar(const QString &caption)
{
    forms::Surface &surface = this->surface();
    const QPixmap &skin = PP->picture(surface.devicePixelRatio());
    surface.cls();
    // The fillers start at 300, and the last one starts beyond the right edge.
    for (int i = 1, last = width() / 300 + 1; i <= last; ++i)
        surface.paintPicture(skin, 300 * i, 0, 300, 0, 300, 450);
    surface.paintPicture(skin, 0, 0, 0, 0, 450, 450);
    // Right-aligned: skin column Pw - d lands on bar column W - d, glyphs included. Pw - 1000 is 410 twips,
    // 27 1/3 pixels: the surface rounds each edge to the nearest pixel (Twips.h), so the piece is the skin's
    // columns 27 … 93, drawn from column W - 67 on, pixel for pixel.
    surface.paintPicture(skin, width() - 1000, 0, pictureWidth() - 1000, 0, 1000, 450);
    surface.setCurrentX(120);
    surface.setCurrentY(100);
    surface.print(caption);
}

void BForm::Nomin()
{
    forms::Surface &surface = this->surface();
    surface.paintPicture(PP->picture(surface.devicePixelRatio()), width() - 830, 0, pictureWidth() - 1200, 0, 400, 450);
    Pmin->hide();
    surface.setCurrentX(120);
    surface.setCurrentY(100);
    surface.print(caption());
}

void BForm::Printform(forms::Form &frm)
{
    forms::Surface &surface = forms::Surface::of(frm);
    const QPixmap &skin = PP->picture(surface.devicePixelRatio());
    surface.cls();
    for (int i = 1, last = frm.width() / 300 + 1; i <= last; ++i)
        surface.paintPicture(skin, 300 * i, frm.height() - 60, 300, pictureHeight() - 60, 300, 60);
    for (int i = 1, last = frm.height() / 300 + 1; i <= last; ++i)
        surface.paintPicture(skin, 0, 300 * i, 0, 800, 60, 300);
    for (int i = 1, last = frm.height() / 300 + 1; i <= last; ++i)
        surface.paintPicture(skin, frm.width() - 60, 300 * i, pictureWidth() - 60, 800, 60, 300);
    // The corners come last and cover the ends of the strips.
    surface.paintPicture(skin, 0, frm.height() - 60, 0, pictureHeight() - 60, 450, 60);
    surface.paintPicture(skin, frm.width() - 500, frm.height() - 60, pictureWidth() - 500, pictureHeight() - 60, 500,
                         60);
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
    Pclose->clear();
    Pmin->clear();
}

bool BForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Pclose && watched != Pmin)
        return UserControl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        imageButtonInput(*static_cast<QLabel *>(watched), *event);
        // Taken here, so that a press on a button never reaches the bar as a MouseDown.
        return true;
    default:
        return false;
    }
}

void BForm::imageButtonInput(QLabel &button, QEvent &event)
{
    const bool close = &button == Pclose;
    if (event.type() == QEvent::MouseMove) {
        // Whatever buttons are held: a press on the button followed by movement shows the hover look.
        button.setPixmap((close ? Pi4 : Pi3)->picture(button.devicePixelRatioF()));
    } else if (event.type() == QEvent::MouseButtonRelease) {
        button.clear();
        const auto &mouse = static_cast<const QMouseEvent &>(event);
        if (mouse.button() == Qt::LeftButton && button.rect().contains(mouse.position().toPoint())) {
            if (close)
                emit CloseClick();
            else
                emit MinClick();
        }
    } else {
        button.setPixmap((close ? pi2 : pi1)->picture(button.devicePixelRatioF()));
    }
}
