// What assistive technology is told about the controls: their names and descriptions.
#include "forms/Accessibility.h"

#include "forms/Errors.h"

#include <QWidget>

namespace forms {

void describe(QWidget &window, std::span<const AccessibleText> texts)
{
    for (const AccessibleText &text : texts) {
        const QString name = QLatin1String(text.control);
        QWidget *control = window.objectName() == name ? &window : window.findChild<QWidget *>(name);
        if (!control)
            throw InvalidPropertyValue("No control " + name.toStdString() + " to describe");
        control->setAccessibleName(QString::fromUtf8(text.name));
        control->setAccessibleDescription(QString::fromUtf8(text.description));
    }
}

} // namespace forms
