// The window system's own move of a window, started from a press on a control that stands in for its caption.
#include "forms/SystemMove.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace forms {

namespace {

// Watches the window's mouse input from the press until the move is handed over or the button goes up.
class PendingMove : public QObject
{
public:
    PendingMove(QWidget &window, QPoint pressedAt)
        : QObject(&window), m_window(window), m_pressedAt(pressedAt), m_windowAt(window.pos())
    {
        setObjectName(QStringLiteral("PendingMove"));
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                finish();
        } else if (event->type() == QEvent::MouseMove) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->buttons() & Qt::LeftButton)
                follow(mouse->globalPosition().toPoint() - m_pressedAt);
            else
                finish();
        }
        return false;
    }

private:
    void follow(QPoint offset)
    {
        if (m_following) {
            m_window.move(m_windowAt + offset);
            return;
        }
        if (offset.manhattanLength() < QApplication::startDragDistance())
            return;
        // The system's move takes the pointer from here: the window lags the pointer by the drag distance.
        // (Moving the window first does not help: Qt reports the start through the window's new position.)
        if (m_window.windowHandle()->startSystemMove()) {
            finish();
        } else {
            m_following = true;
            m_window.move(m_windowAt + offset);
        }
    }

    void finish()
    {
        m_window.windowHandle()->removeEventFilter(this);
        deleteLater();
    }

    QWidget &m_window;
    const QPoint m_pressedAt;
    const QPoint m_windowAt;
    bool m_following = false;
};

} // namespace

void startSystemMove(QWidget &window, QPoint pressedAt)
{
    if (!window.windowHandle())
        return;
    // One move at a time: a press that comes before the last one's release replaces it.
    const QObjectList children = window.children();
    for (QObject *child : children) {
        if (auto *pending = dynamic_cast<PendingMove *>(child))
            delete pending;
    }
    new PendingMove(window, pressedAt);
}

} // namespace forms
