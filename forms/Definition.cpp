// The types every window definition is written in, and the one way a control is placed from its definition.
#include "forms/Definition.h"

#include "forms/PropertyBag.h"
#include "forms/Runtime.h"
#include "forms/Twips.h"

#include <QWidget>

#include <algorithm>
#include <iterator>
#include <vector>

namespace forms {

void placeControl(QWidget &widget, const Control &control)
{
    widget.setObjectName(QLatin1String(control.name));
    const Geometry &g = control.geometry;
    widget.setGeometry(toPixels(g.left, g.top, g.width, g.height));
    if (control.font.face)
        widget.setFont(Runtime::font(QString::fromUtf8(control.font.face), control.font.points));
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, Runtime::color(control.backColor));
    palette.setColor(QPalette::Text, Runtime::color(control.foreColor));
    palette.setColor(QPalette::WindowText, Runtime::color(control.foreColor));
    if (control.opaque)
        palette.setColor(QPalette::Window, Runtime::color(control.backColor));
    widget.setPalette(palette);
    if (control.opaque)
        widget.setAutoFillBackground(true);
    describe(widget, control.accessible);
}

void describe(QWidget &widget, const Accessible &accessible)
{
    widget.setAccessibleName(QString::fromUtf8(accessible.name));
    widget.setAccessibleDescription(QString::fromUtf8(accessible.description));
}

PropertyBag storedSettings(const UserControlInstance &control)
{
    PropertyBag settings;
    for (const StoredSetting &setting : control.settings) {
        settings.writeProperty(QLatin1String(setting.key),
                               setting.text ? QVariant(QString::fromUtf8(setting.text)) : QVariant(setting.number));
    }
    return settings;
}

void setTabOrder(std::initializer_list<std::pair<int, QWidget *>> controls)
{
    // Qt leaves a pair alone when either control takes no focus, which would break the chain there.
    std::vector<std::pair<int, QWidget *>> ordered;
    std::copy_if(controls.begin(), controls.end(), std::back_inserter(ordered),
                 [](const auto &control) { return control.second->focusPolicy() != Qt::NoFocus; });
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1].second, ordered[i].second);
}

} // namespace forms
