// What runs once a window's first frame is painted: the program's work that the first frame does not need, and
// the end of a start-up measurement.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

// Installed as an event filter on a top-level window: runs a function once, after the window's first frame is
// painted and flushed to the screen, and then goes.
class AfterFirstFrame : public QObject
{
public:
    AfterFirstFrame(QObject *parent, std::function<void()> then) : QObject(parent), m_then(std::move(then)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the window's children are painted and the frame is flushed to the screen before it runs.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_then();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

// The application quits with status 0 once the window's first frame is painted.
class FirstFrameExit : public AfterFirstFrame
{
public:
    explicit FirstFrameExit(QObject *parent) : AfterFirstFrame(parent, [] { QCoreApplication::exit(0); }) {}
};
