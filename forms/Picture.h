// Pictures of the window definitions made at several densities, and the hidden picture holder that keeps one.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

#include <array>

namespace forms {

// The densities every picture of the definitions is made at. The file for density d lies beside the picture's
// own file, with "@<d>x" before its suffix: PP.jpg, PP@1.25x.jpg, PP@1.5x.jpg, PP@2x.jpg.
inline constexpr std::array<qreal, 4> PictureDensities{1.0, 1.25, 1.5, 2.0};

// The resource of a picture's version for one of the densities.
QString densityResource(const QString &resource, qreal density);

// One picture of a definition at all its densities. Each version is decoded once, when first asked for, and
// carries its density as its device-pixel ratio, so every version has the layout's size in logical pixels.
class Picture
{
public:
    explicit Picture(const QString &resource);

    // The version made for a surface of this device-pixel ratio: the lowest density at or above it, else the
    // highest.
    const QPixmap &forRatio(qreal ratio) const;

private:
    QString m_resource;
    mutable std::array<QPixmap, PictureDensities.size()> m_decoded;
};

// A hidden picture holder: a label sized to its picture at density 1, never shown, from which the program copies
// the version for the density it draws at. Nothing is decoded until a version is first asked for; from then on
// the label holds the density-1 version.
class PictureBox : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureBox)

public:
    PictureBox(const QString &resource, QWidget *parent);

    const QPixmap &picture(qreal ratio);

private:
    Picture m_picture;
};

} // namespace forms
