// The screen densities every picture of the definitions is made at, and how a density's file is named.
#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

#include <array>

namespace forms {

// The generator draws each picture at these densities; the program shows the one made for the screen's ratio.
inline constexpr std::array<double, 4> Densities{1.0, 1.25, 1.5, 2.0};

// "PP.jpg" at density 2 is "PP@2x.jpg"; at density 1 the name stays.
inline QString densityFileName(const QString &name, double density)
{
    if (density == 1.0)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    return name.left(dot) + QStringLiteral("@%1x").arg(density) + name.mid(dot);
}

// A picture of the definitions at every density, for QIcon::pixmap(size, ratio) to pick from. Made once for the
// program: every window that shows it shares its decoded versions, so a window opened again costs no memory.
inline QIcon densityIcon(const QString &resource)
{
    // Never destroyed: a static destroyed after the application object would free pixmaps once Qt is gone.
    static auto *made = new QHash<QString, QIcon>;
    auto found = made->constFind(resource);
    if (found == made->cend()) {
        QIcon icon;
        for (const double density : Densities)
            icon.addFile(densityFileName(resource, density));
        found = made->insert(resource, icon);
    }
    return *found;
}

} // namespace forms
