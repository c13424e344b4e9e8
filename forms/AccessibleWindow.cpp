// What assistive technology is told of a runtime window: that it is a window, its minimizing, its lists' scroll bars.
#include "forms/AccessibleWindow.h"

#include "forms/Form.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QScrollBar>

namespace forms {

namespace {

// The widgets that hold a list's scroll bars. Qt's accessible list counts only its items as children, so a
// screen reader that goes up from a scroll bar (after it moved) through its holder to the list asks the list
// for a child it does not know, and Qt complains on stderr; the window counts them instead.
QList<QWidget *> scrollBarHolders(const QAbstractItemView &view)
{
    QList<QWidget *> holders;
    for (const QScrollBar *bar : {view.verticalScrollBar(), view.horizontalScrollBar()}) {
        QWidget *holder = bar->parentWidget();
        if (holder && holder != &view && holder->parentWidget() == &view)
            holders << holder;
    }
    return holders;
}

QList<QWidget *> scrollBarHoldersOf(const Form &form)
{
    QList<QWidget *> holders;
    for (const QAbstractItemView *view : form.findChildren<QAbstractItemView *>(Qt::FindDirectChildrenOnly))
        holders << scrollBarHolders(*view);
    return holders;
}

// Minimizing hides the window from the screen without hiding the widget; a screen reader hears it as the window
// ceasing to show, and restoring as its showing again.
class WindowStateWatcher : public QObject
{
public:
    explicit WindowStateWatcher(Form &form) : QObject(&form) { form.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            const auto *form = static_cast<Form *>(watched);
            const bool wasMinimized = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized;
            if (wasMinimized != form->isMinimized() && form->isVisible()) {
                QAccessibleEvent showing(watched,
                                         form->isMinimized() ? QAccessible::ObjectHide : QAccessible::ObjectShow);
                QAccessible::updateAccessibility(&showing);
            }
        }
        return false;
    }
};

class AccessibleForm : public QAccessibleWidget
{
public:
    explicit AccessibleForm(Form &form) : QAccessibleWidget(&form, QAccessible::Window)
    {
        new WindowStateWatcher(form);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (form().isMinimized())
            state.invisible = true;
        return state;
    }

    int childCount() const override { return QAccessibleWidget::childCount() + scrollBarHoldersOf(form()).size(); }

    QAccessibleInterface *child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        return QAccessible::queryAccessibleInterface(scrollBarHoldersOf(form()).value(index - own));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int own = QAccessibleWidget::indexOfChild(child);
        if (own >= 0 || !child)
            return own;
        const int holder = scrollBarHoldersOf(form()).indexOf(child->object());
        return holder < 0 ? -1 : QAccessibleWidget::childCount() + holder;
    }

private:
    const Form &form() const { return *static_cast<const Form *>(widget()); }
};

// A list's scroll-bar holder, a child of the window it sits on rather than of the list.
class AccessibleScrollBarHolder : public QAccessibleWidget
{
public:
    explicit AccessibleScrollBarHolder(QWidget &holder) : QAccessibleWidget(&holder) {}

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(widget()->parentWidget()->parentWidget());
    }
};

QAccessibleInterface *formWindows(const QString &, QObject *object)
{
    auto *form = qobject_cast<Form *>(object);
    if (form && form->isWindow())
        return new AccessibleForm(*form);
    auto *widget = qobject_cast<QWidget *>(object);
    auto *view = widget ? qobject_cast<QAbstractItemView *>(widget->parentWidget()) : nullptr;
    auto *window = view ? qobject_cast<Form *>(view->parentWidget()) : nullptr;
    if (window && window->isWindow() && scrollBarHolders(*view).contains(widget))
        return new AccessibleScrollBarHolder(*widget);
    return nullptr;
}

} // namespace

void announceFormsAsWindows()
{
    static const bool installed = [] {
        QAccessible::installFactory(formWindows);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace forms
