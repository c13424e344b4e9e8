// Ending the program once a window's first frame is painted, so that start-up can be measured to that moment.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// Installed as an event filter on a top-level window: the application quits with status 0 once the window's
// first frame is painted.
class FirstFrameExit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the window's children are painted and the frame is flushed to the screen before it runs.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
        return false;
    }
};
