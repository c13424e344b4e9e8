// The stored settings of one control instance, kept with its host window's definition: values by key.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace forms {

// A value is stored in the type it was written in (a 32-bit integer, a text …); readers convert it.
class PropertyBag
{
public:
    PropertyBag() = default;
    PropertyBag(std::initializer_list<std::pair<QString, QVariant>> values);

    // The stored value, or defaultValue when the definition has no such key.
    QVariant readProperty(const QString &name, const QVariant &defaultValue) const;
    void writeProperty(const QString &name, const QVariant &value);

private:
    QMap<QString, QVariant> m_values;
};

} // namespace forms
