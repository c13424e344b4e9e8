// What assistive technology is told about the controls: their names, descriptions and, for image buttons, role.
#include "forms/Accessibility.h"

#include "forms/Errors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace forms {

namespace {

constexpr const char *ImageButtonProperty = "forms_imageButton";

// An image button is a picture that takes clicks: announced as a push button, its press is a click of the left
// button in its middle, sent through the same event path as the mouse's, so that its filters see it.
class ImageButtonAccessible : public QAccessibleWidget
{
public:
    explicit ImageButtonAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        QWidget *button = widget();
        const QPointF middle = QRectF(button->rect()).center();
        const QPointF global = button->mapToGlobal(middle);
        QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &release);
    }
};

QAccessibleInterface *imageButtons(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->property(ImageButtonProperty).toBool())
        return new ImageButtonAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

void describe(QWidget &window, std::span<const AccessibleText> texts)
{
    static const bool installed = [] {
        QAccessible::installFactory(imageButtons);
        return true;
    }();
    Q_UNUSED(installed)
    for (const AccessibleText &text : texts) {
        const QString name = QLatin1String(text.control);
        QWidget *control = window.objectName() == name ? &window : window.findChild<QWidget *>(name);
        if (!control)
            throw InvalidPropertyValue("No control " + name.toStdString() + " to describe");
        // First: setting a name already announces the control, and its interface is made once.
        if (text.imageButton)
            control->setProperty(ImageButtonProperty, true);
        control->setAccessibleName(QString::fromUtf8(text.name));
        control->setAccessibleDescription(QString::fromUtf8(text.description));
    }
}

} // namespace forms
