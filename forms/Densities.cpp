// A picture of the definitions at every density, each density's file decoded when it is first drawn.
#include "forms/Densities.h"

#include "forms/Runtime.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace forms {

namespace {

class DensityIconEngine : public QIconEngine
{
public:
    // The sizes at the other densities follow from the layout's, rounded as the generator draws them
    // (resources/generator/Density.h); only the layout's file is read, its header alone.
    explicit DensityIconEngine(const QString &resource) : m_resource(resource)
    {
        const QSize layout = Runtime::pictureSize(resource);
        for (std::size_t i = 0; i < Densities.size(); ++i) {
            if (layout.isValid())
                m_sizes[i] = QSize(int(std::lround(layout.width() * Densities[i])),
                                   int(std::lround(layout.height() * Densities[i])));
        }
    }

    QIconEngine *clone() const override { return new DensityIconEngine(*this); }
    bool isNull() override { return !m_sizes[0].isValid(); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const QSize &size : m_sizes) {
            if (size.isValid())
                sizes.append(size);
        }
        return sizes;
    }

    // As QIcon chooses among files: the smallest that is at least as large as asked (by area), else the largest,
    // scaled down to fit where it is larger.
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const auto area = [](const QSize &s) { return qint64(s.width()) * s.height(); };
        int chosen = -1;
        for (int i = 0; i < int(m_sizes.size()); ++i) {
            if (!m_sizes[i].isValid())
                continue;
            if (chosen < 0) {
                chosen = i;
                continue;
            }
            const qint64 best = area(m_sizes[chosen]);
            const qint64 candidate = area(m_sizes[i]);
            const bool bestFits = best >= area(size);
            const bool candidateFits = candidate >= area(size);
            if ((candidateFits && (!bestFits || candidate < best)) || (!candidateFits && !bestFits && candidate > best))
                chosen = i;
        }
        if (chosen < 0)
            return {};
        QPixmap &decoded = m_decoded[chosen];
        if (decoded.isNull())
            decoded = Runtime::picture(densityFileName(m_resource, Densities[chosen]));
        if (decoded.width() <= size.width() && decoded.height() <= size.height())
            return decoded;
        return decoded.scaled(decoded.size().scaled(size, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio,
                              Qt::SmoothTransformation);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), drawn);
    }

private:
    QString m_resource;
    std::array<QSize, Densities.size()> m_sizes;
    std::array<QPixmap, Densities.size()> m_decoded;
};

} // namespace

QIcon densityIcon(const QString &resource)
{
    // Never destroyed: a static destroyed after the application object would free pixmaps once Qt is gone.
    static auto *made = new QHash<QString, QIcon>;
    auto found = made->constFind(resource);
    if (found == made->cend())
        found = made->insert(resource, QIcon(new DensityIconEngine(resource)));
    return *found;
}

} // namespace forms
