// A click as the runtime raises it: the left button pressed, then released over the same control.
#pragma once

#include <QMouseEvent>
#include <QWidget>

namespace forms {

// A click as the runtime raises it: the left button pressed and then released over the same control.
class ClickTracker
{
public:
    void press(const QMouseEvent *event)
    {
        // The second press of a double click raises DblClick in the runtime, not a second Click; Qt hands it to
        // mousePressEvent() as a double-click event.
        if (event->button() == Qt::LeftButton && event->type() == QEvent::MouseButtonPress)
            m_pressed = true;
    }

    // True when this release completes a click on the widget.
    bool release(const QMouseEvent *event, const QWidget *widget)
    {
        if (event->button() != Qt::LeftButton)
            return false;
        const bool click = m_pressed && widget->rect().contains(event->position().toPoint());
        m_pressed = false;
        return click;
    }

private:
    bool m_pressed = false;
};

} // namespace forms
