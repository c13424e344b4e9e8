// Pictures of the window definitions made at several densities, and the hidden picture holder that keeps one.
#include "forms/Picture.h"

#include "forms/Runtime.h"

#include <QFileInfo>

namespace forms {

QString densityResource(const QString &resource, qreal density)
{
    if (density == 1.0)
        return resource;
    const QFileInfo file(resource);
    const QString suffix = file.suffix();
    const QString base = resource.left(resource.size() - suffix.size() - 1);
    return QStringLiteral("%1@%2x.%3").arg(base, QString::number(density), suffix);
}

Picture::Picture(const QString &resource) : m_resource(resource) {}

const QPixmap &Picture::forRatio(qreal ratio) const
{
    std::size_t index = 0;
    while (index + 1 < PictureDensities.size() && PictureDensities[index] < ratio - 1e-6)
        ++index;
    QPixmap &picture = m_decoded[index];
    if (picture.isNull()) {
        picture = Runtime::picture(densityResource(m_resource, PictureDensities[index]));
        picture.setDevicePixelRatio(PictureDensities[index]);
    }
    return picture;
}

PictureBox::PictureBox(const QString &resource, QWidget *parent) : QLabel(parent), m_picture(resource)
{
    // The size is in the picture's header; the pixels wait until they are needed.
    resize(Runtime::pictureSize(resource));
    hide();
}

const QPixmap &PictureBox::picture(qreal ratio)
{
    const QPixmap &version = m_picture.forRatio(ratio);
    if (pixmap().isNull() && version.devicePixelRatio() == 1.0)
        setPixmap(version);
    return version;
}

} // namespace forms
