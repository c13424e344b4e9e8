// What assistive technology is told of a runtime window: that it is a window, its minimizing, its lists' scroll bars.
#include "forms/AccessibleWindow.h"

#include "forms/Form.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLineEdit>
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

// What a screen reader is to say at once: an object of the window, not a widget, so nothing shows on the screen.
class Announcement : public QObject
{
public:
    using QObject::QObject;
    QString text;
};

Announcement *announcementOf(const QObject &form)
{
    for (QObject *child : form.children()) {
        if (auto *announcement = dynamic_cast<Announcement *>(child))
            return announcement;
    }
    return nullptr;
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
                // Orca 43 says nothing of a window ceasing or starting to show, nor of a window deactivated, and a
                // window activated again only if it took the deactivation for the user's: said in words.
                // "已最小化" is "minimized", "已还原" "restored", the words of a window's own menu.
                const QString name = QAccessible::queryAccessibleInterface(watched)->text(QAccessible::Name);
                announce(*static_cast<Form *>(watched),
                         name + (form->isMinimized() ? QStringLiteral(" 已最小化") : QStringLiteral(" 已还原")));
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

    int childCount() const override { return QAccessibleWidget::childCount() + extraChildren().size(); }

    QAccessibleInterface *child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        return QAccessible::queryAccessibleInterface(extraChildren().value(index - own));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int own = QAccessibleWidget::indexOfChild(child);
        if (own >= 0 || !child)
            return own;
        const int extra = extraChildren().indexOf(child->object());
        return extra < 0 ? -1 : QAccessibleWidget::childCount() + extra;
    }

private:
    const Form &form() const { return *static_cast<const Form *>(widget()); }

    // The lists' scroll-bar holders, then the announcement once there is one.
    QList<QObject *> extraChildren() const
    {
        QList<QObject *> extra;
        for (QWidget *holder : scrollBarHoldersOf(form()))
            extra << holder;
        if (Announcement *announcement = announcementOf(form()))
            extra << announcement;
        return extra;
    }
};

// Spoken when it shows: a notification, named by its text.
class AccessibleAnnouncement : public QAccessibleObject
{
public:
    explicit AccessibleAnnouncement(Announcement &announcement) : QAccessibleObject(&announcement) {}

    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(object()->parent()); }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<const Announcement *>(object())->text : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
};

// The control whose focus was reported before Qt's own report of it, which is dropped.
QPointer<QObject> focusReported;

bool heldBack(QAccessibleEvent *event)
{
    // Any later focus ends the wait for Qt's report.
    if (event->type() != QAccessible::Focus || !focusReported || !event->object())
        return false;
    const bool reported = event->object() == focusReported;
    focusReported = nullptr;
    return reported;
}

void passOn(QAccessibleEvent *event)
{
    if (heldBack(event))
        return;
    // To the platform's bridge, as if no handler were installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(passOn);
}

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
    if (auto *announcement = dynamic_cast<Announcement *>(object))
        return new AccessibleAnnouncement(*announcement);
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
        QAccessible::installUpdateHandler(passOn);
        return true;
    }();
    Q_UNUSED(installed)
}

void announce(QWidget &control, const QString &text)
{
    QWidget *window = control.window();
    if (!QAccessible::isActive() || !qobject_cast<Form *>(window) || text.isEmpty())
        return;
    Announcement *announcement = announcementOf(*window);
    if (!announcement) {
        announcement = new Announcement(window);
        QAccessibleEvent added(announcement, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&added);
    }
    if (announcement->text != text) {
        announcement->text = text;
        // Readers keep an object's name until they are told it changed.
        QAccessibleEvent renamed(announcement, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void reportFocusNow(QWidget &control)
{
    focusReported = nullptr;
    QAccessibleEvent focus(&control, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
    focusReported = &control;
}

} // namespace forms
