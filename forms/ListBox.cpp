// A sorted list box with at most one selected item and the runtime's Click, KeyDown and MouseDown events.
#include "forms/ListBox.h"

#include "forms/Errors.h"
#include "forms/KeyCodes.h"
#include "forms/Twips.h"

#include <QAbstractListModel>
#include <QMouseEvent>

#include <algorithm>

#include "core/table/ListMatch.h"

namespace forms {

// The list's items in its order. Only ListBox puts items in, each where the order puts it; Qt's own insertRows()
// and setData() are refused, so nothing outside the list can break the order.
class ListBox::Items : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_texts.size());
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
            (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return m_texts.at(index.row());
    }

    // As Qt's list items: selectable and enabled; never edited in place.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    void add(const QString &text)
    {
        const auto place =
            std::upper_bound(m_texts.cbegin(), m_texts.cend(), text, [](const QString &left, const QString &right) {
                return ListMatch::compareText(left, right) < 0;
            });
        const int row = static_cast<int>(place - m_texts.cbegin());
        beginInsertRows(QModelIndex(), row, row);
        m_texts.insert(row, text);
        endInsertRows();
    }

    void clear()
    {
        beginResetModel();
        m_texts.clear();
        endResetModel();
    }

    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
};

ListBox::ListBox(QWidget *parent) : QListView(parent), m_items(new Items(this))
{
    setModel(m_items);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBox::noteSelection);
}

const QStringList &ListBox::texts() const
{
    return m_items->texts();
}

int ListBox::listCount() const
{
    return m_items->rowCount();
}

void ListBox::addSorted(const QString &text)
{
    m_items->add(text);
}

void ListBox::clear()
{
    // A model's reset drops the selection without a word; clearing it first raises Click.
    selectionModel()->clear();
    m_items->clear();
}

QString ListBox::list(int index) const
{
    if (index < 0 || index >= listCount())
        throw InvalidPropertyValue("Invalid property array index");
    return texts().at(index);
}

void ListBox::setListIndex(int index)
{
    if (index < -1 || index >= listCount())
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
    QListView::keyPressEvent(event);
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
    QListView::mousePressEvent(event);
    // A click on the item that is already selected is still a click.
    if (pressed.isValid() && pressed.row() == before && m_listIndex == before)
        emit Click();
}

void ListBox::focusInEvent(QFocusEvent *event)
{
    // Qt makes the first row current when the list gets the focus with no current row; the runtime's list
    // has no such row, and the first arrow key should select the first item, not the second.
    const bool hadCurrent = currentIndex().isValid();
    QListView::focusInEvent(event);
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
    if (cursorAction == MoveEnd && !currentIndex().isValid() && listCount() > 0)
        return model()->index(listCount() - 1, 0);
    return QListView::moveCursor(cursorAction, modifiers);
}

void ListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Qt's list tells assistive technology that each new current row has the focus, also while the focus is in
    // another control: typing in the search box moves the list along, and a screen reader would follow the list
    // away from the box the keys still go to. Without the focus the list moves as Qt's item view does, silently.
    if (hasFocus())
        QListView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void ListBox::keyboardSearch(const QString &search)
{
    // A character key selects the next item that begins with it, round the end of the list. Qt would gather
    // keys typed in quick succession into one prefix, so what is found would depend on the typing speed.
    const int count = listCount();
    if (search.isEmpty() || count == 0)
        return;
    const QStringView character = QStringView(search).right(1);
    const int caret = currentIndex().row();
    for (int step = 1; step <= count; ++step) {
        const int row = (caret + step) % count;
        if (ListMatch::compareText(QStringView(list(row)).left(1), character) == 0) {
            setListIndex(row);
            return;
        }
    }
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    const QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    // A press beside the items or a Ctrl+click never takes the selection away.
    if (flags & (QItemSelectionModel::Clear | QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
        if (!index.isValid())
            return QItemSelectionModel::NoUpdate;
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return flags;
}

} // namespace forms
