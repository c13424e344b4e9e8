// A user control: a child control with per-instance stored settings and the runtime's resize.
#include "forms/UserControl.h"

#include "forms/PropertyBag.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QScopeGuard>

namespace forms {

UserControl::UserControl(QWidget *parent) : QWidget(parent) {}

void UserControl::setWidthTwips(int width)
{
    resizeTo(QSize(toPixels(width), height()));
}

void UserControl::setHeightTwips(int height)
{
    resizeTo(QSize(width(), toPixels(height)));
}

void UserControl::setSizeTwips(int width, int height)
{
    resizeTo(QSize(toPixels(width), toPixels(height)));
}

void UserControl::resizeTo(QSize size)
{
    const QSize oldSize = this->size();
    if (size == oldSize) {
        if (m_resizeDepth == 0)
            raiseResize();
        return;
    }
    resize(size);
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
        setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent event(this->size(), oldSize);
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
