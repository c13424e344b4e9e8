// The screen densities every picture of the definitions is made at, and how a density's file is named.
#pragma once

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

// A picture of the definitions at every density, for QIcon::pixmap(size, ratio) to pick from as QIcon picks from
// files it was given. Unlike QIcon::addFile, which decodes every file when it is added, a density's file is decoded
// when a pixmap is first asked of it (the others' sizes come from their headers): a window on a screen of ratio 1
// decodes one file of the four. Made once for the program: every window that shows it shares its decoded
// versions, so a window opened again costs no memory.
QIcon densityIcon(const QString &resource);

} // namespace forms
