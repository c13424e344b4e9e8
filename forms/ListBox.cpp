// A sorted list box with at most one selected item and the runtime's Click, KeyDown and MouseDown events.
#include "forms/ListBox.h"

#include "forms/Errors.h"
#include "forms/KeyCodes.h"
#include "forms/Twips.h"

#include <QMouseEvent>

#include <algorithm>

#include "core/table/ListMatch.h"

namespace forms {

namespace {

// An item in the list's order: its text by ListMatch::compareText(), then the order the items came in. QListWidget
// keeps a sorted list sorted on every insert and every change of an item's text, by the items' own comparison.
class SortedItem : public QListWidgetItem
{
public:
    explicit SortedItem(const QString &text) : QListWidgetItem(text), m_serial(nextSerial()) {}
    explicit SortedItem(const QListWidgetItem &other) : QListWidgetItem(other), m_serial(nextSerial()) {}

    bool operator<(const QListWidgetItem &other) const override
    {
        const int order = ListMatch::compareText(text(), other.text());
        if (order != 0)
            return order < 0;
        const auto *sorted = dynamic_cast<const SortedItem *>(&other);
        return sorted != nullptr && m_serial < sorted->m_serial;
    }

private:
    static quint64 nextSerial()
    {
        static quint64 serial = 0;
        return ++serial;
    }

    quint64 m_serial;
};

} // namespace

ListBox::ListBox(QWidget *parent) : QListWidget(parent)
{
    setSortingEnabled(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBox::noteSelection);
}

QStringList ListBox::texts() const
{
    QStringList items;
    items.reserve(count());
    for (int row = 0; row < count(); ++row)
        items.append(item(row)->text());
    return items;
}

void ListBox::addSorted(const QString &text)
{
    addItem(new SortedItem(text));
}

void ListBox::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListWidget::rowsInserted(parent, start, end);
    // An item made by QListWidget from a text compares by Qt's rule: it is replaced by one in the list's order,
    // which the sorted insert puts where it belongs.
    QList<QListWidgetItem *> plain;
    for (int row = start; row <= end; ++row) {
        if (dynamic_cast<SortedItem *>(item(row)) == nullptr)
            plain.append(item(row));
    }
    for (QListWidgetItem *other : plain) {
        auto *sorted = new SortedItem(*other);
        delete takeItem(this->row(other));
        addItem(sorted);
    }
}

QString ListBox::list(int index) const
{
    if (index < 0 || index >= count())
        throw InvalidPropertyValue("Invalid property array index");
    return item(index)->text();
}

void ListBox::setListIndex(int index)
{
    if (index < -1 || index >= count())
        throw InvalidPropertyValue("Invalid property value: ListIndex");
    if (index == -1)
        selectionModel()->clearSelection();
    else
        selectionModel()->setCurrentIndex(model()->index(index, 0), QItemSelectionModel::ClearAndSelect);
}

void ListBox::noteSelection()
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    const int index = selected.isEmpty() ? -1 : selected.first().row();
    if (index == m_listIndex)
        return;
    m_listIndex = index;
    emit Click();
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(windowsKeyCode(event), shiftState(event->modifiers()));
    // Space is a character like any other here; Qt would select the caret item with it.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        keyboardSearch(event->text());
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QListWidget::keyPressEvent(event);
    // Qt ignores a move that stays on the caret item; the runtime's list selects that item if none is selected,
    // as after the program cleared the selection.
    static constexpr int moveKeys[] = {Qt::Key_Up,   Qt::Key_Down, Qt::Key_Left,   Qt::Key_Right,
                                       Qt::Key_Home, Qt::Key_End,  Qt::Key_PageUp, Qt::Key_PageDown};
    if (m_listIndex == -1 && before.isValid() && currentIndex() == before &&
        std::find(std::begin(moveKeys), std::end(moveKeys), event->key()) != std::end(moveKeys))
        setListIndex(before.row());
}

void ListBox::mousePressEvent(QMouseEvent *event)
{
    const QPointF position = event->position();
    emit MouseDown(mouseButton(event->button()), shiftState(event->modifiers()),
                   static_cast<float>(position.x() * TwipsPerPixel), static_cast<float>(position.y() * TwipsPerPixel));
    // Only the left button selects, as in the runtime's list box.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const int before = m_listIndex;
    const QModelIndex pressed = indexAt(position.toPoint());
    QListWidget::mousePressEvent(event);
    // A click on the item that is already selected is still a click.
    if (pressed.isValid() && pressed.row() == before && m_listIndex == before)
        emit Click();
}

void ListBox::focusInEvent(QFocusEvent *event)
{
    // Qt makes the first row current when the list gets the focus with no current row; the runtime's list
    // has no such row, and the first arrow key should select the first item, not the second.
    const bool hadCurrent = currentIndex().isValid();
    QListWidget::focusInEvent(event);
    if (!hadCurrent && m_listIndex == -1)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

QModelIndex ListBox::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // In a one-column list Left and Right move up and down, as the runtime's list does.
    if (cursorAction == MoveLeft)
        cursorAction = MoveUp;
    else if (cursorAction == MoveRight)
        cursorAction = MoveDown;
    // Without a caret item Qt starts every move at the first item; End still goes to the last one.
    if (cursorAction == MoveEnd && !currentIndex().isValid() && count() > 0)
        return model()->index(count() - 1, 0);
    return QListWidget::moveCursor(cursorAction, modifiers);
}

void ListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Qt's list tells assistive technology that each new current row has the focus, also while the focus is in
    // another control: typing in the search box moves the list along, and a screen reader would follow the list
    // away from the box the keys still go to. Without the focus the list moves as Qt's item view does, silently.
    if (hasFocus())
        QListWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void ListBox::keyboardSearch(const QString &search)
{
    // A character key selects the next item that begins with it, round the end of the list. Qt would gather
    // keys typed in quick succession into one prefix, so what is found would depend on the typing speed.
    if (search.isEmpty() || count() == 0)
        return;
    const QStringView character = QStringView(search).right(1);
    const int caret = currentRow();
    for (int step = 1; step <= count(); ++step) {
        const int row = (caret + step) % count();
        if (ListMatch::compareText(QStringView(list(row)).left(1), character) == 0) {
            setListIndex(row);
            return;
        }
    }
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    const QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    // A press beside the items or a Ctrl+click never takes the selection away.
    if (flags & (QItemSelectionModel::Clear | QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
        if (!index.isValid())
            return QItemSelectionModel::NoUpdate;
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return flags;
}

} // namespace forms
