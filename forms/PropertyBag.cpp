// The stored settings of one control instance, kept with its host window's definition: values by key.
#include "forms/PropertyBag.h"

namespace forms {

PropertyBag::PropertyBag(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto &[name, value] : values)
        m_values.insert(name, value);
}

QVariant PropertyBag::readProperty(const QString &name, const QVariant &defaultValue) const
{
    return m_values.value(name, defaultValue);
}

void PropertyBag::writeProperty(const QString &name, const QVariant &value)
{
    m_values.insert(name, value);
}

} // namespace forms
