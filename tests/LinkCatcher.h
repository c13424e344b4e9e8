// Stands in for the desktop's browser: the web addresses the program hands over are kept, none is opened.
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class LinkCatcher : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkCatcher)

public:
    LinkCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    }

    ~LinkCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    QList<QUrl> opened;

public slots:
    void openUrl(const QUrl &url) { opened << url; }
};
