// What assistive technology is told about a top-level window of the runtime: that it is a window, with its name.
#include "forms/AccessibleWindow.h"

#include "forms/Form.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace forms {

namespace {

QAccessibleInterface *formWindows(const QString &, QObject *object)
{
    auto *form = qobject_cast<Form *>(object);
    if (form && form->isWindow())
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

void announceFormsAsWindows()
{
    static const bool installed = [] {
        QAccessible::installFactory(formWindows);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace forms
