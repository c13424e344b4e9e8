// A user control: a child control with per-instance stored settings and the runtime's resize.
#include "forms/UserControl.h"

#include "forms/PropertyBag.h"
#include "forms/Twips.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QScopeGuard>

namespace forms {

UserControl::UserControl(QWidget *parent) : QWidget(parent) {}

int UserControl::left() const
{
    return toTwips(x());
}

int UserControl::top() const
{
    return toTwips(y());
}

int UserControl::width() const
{
    return toTwips(QWidget::width());
}

int UserControl::height() const
{
    return toTwips(QWidget::height());
}

void UserControl::move(int left, int top)
{
    QWidget::move(toPixels(left, top));
}

void UserControl::setWidth(int width)
{
    resizeTo(QSize(toPixels(width), QWidget::height()));
}

void UserControl::setHeight(int height)
{
    resizeTo(QSize(QWidget::width(), toPixels(height)));
}

void UserControl::setSize(int width, int height)
{
    resizeTo(QSize(toPixels(width), toPixels(height)));
}

void UserControl::resizeTo(QSize size)
{
    const QSize oldSize = QWidget::size();
    if (size == oldSize) {
        if (m_resizeDepth == 0)
            raiseResize();
        return;
    }
    resize(size);
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
        setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent event(QWidget::size(), oldSize);
        QCoreApplication::sendEvent(this, &event);
    }
}

void UserControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    raiseResize();
}

void UserControl::raiseResize()
{
    ++m_resizeDepth;
    const auto leave = qScopeGuard([this] { --m_resizeDepth; });
    UserControl_Resize();
}

void UserControl::readProperties(const PropertyBag &PropBag)
{
    UserControl_ReadProperties(PropBag);
}

void UserControl::writeProperties(PropertyBag &PropBag)
{
    UserControl_WriteProperties(PropBag);
    m_changed.clear();
}

void UserControl::PropertyChanged(const QString &name)
{
    m_changed.insert(name);
}

} // namespace forms
