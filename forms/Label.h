// A label of the runtime, showing a text or a picture, with the Click event.
#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace forms {

// A click as the runtime raises it: the left button pressed and then released over the same control.
class ClickTracker
{
public:
    void press(const QMouseEvent *event)
    {
        if (event->button() == Qt::LeftButton)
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

// Text is shown as plain text, top-left, unwrapped and clipped to the label, as the runtime's labels are.
// Its lines lie one em apart, as in the Song faces the layouts were made with, whose line height is their em:
// Qt would space them by the tallest fallback face on the line, and the layouts leave no room for that.
class Label : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Label)

public:
    explicit Label(QWidget *parent = nullptr);

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ClickTracker m_click;
};

} // namespace forms
