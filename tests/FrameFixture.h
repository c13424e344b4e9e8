// Helpers for the title-bar tests: a small host window wearing a BForm, the skin, and what a widget paints.
#pragma once

#include "forms/Form.h"
#include "forms/PropertyBag.h"
#include "frame/BForm.h"

#include <QImage>
#include <QPaintEvent>
#include <QWidget>

namespace FrameFixture {

// A frameless window wearing the title bar as the lookup window does: on every resize the bar takes the
// window's width and paints the window's frame.
class Host : public forms::Form
{
public:
    explicit Host(QSize pixels, const forms::PropertyBag &settings = {}) : bar(new BForm(this))
    {
        setObjectName(QStringLiteral("Host"));
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor(224, 220, 224));
        setPalette(palette);
        bar->setObjectName(QStringLiteral("BForm1"));
        bar->readProperties(settings);
        resize(pixels);
    }

    BForm *bar;

protected:
    void Form_Resize() override
    {
        bar->setWidthTwips(widthTwips());
        bar->Printform(*this);
    }

    void paintEvent(QPaintEvent *event) override { bar->paintFrame(*this, event->region()); }
};

inline QImage skin()
{
    return QImage(QStringLiteral(":/BForm/PP.jpg")).convertToFormat(QImage::Format_RGB32);
}

// What the widget paints itself, without its children, at its device-pixel ratio.
inline QImage surfaceImage(QWidget &owner)
{
    const qreal ratio = owner.devicePixelRatioF();
    QImage image(owner.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    owner.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

inline QWidget *child(QWidget &owner, const char *name)
{
    return owner.findChild<QWidget *>(QLatin1String(name));
}

} // namespace FrameFixture
