// A sorted list box with at most one selected item and the runtime's Click, KeyDown and MouseDown events.
#include "forms/ListBox.h"

#include "forms/KeyCodes.h"
#include "forms/Runtime.h"
#include "forms/Twips.h"

#include <QMouseEvent>

#include <algorithm>

namespace forms {

ListBox::ListBox(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBox::noteSelection);
}

int ListBox::compareText(QStringView a, QStringView b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void ListBox::addItem(const QString &text)
{
    // Binary search for the first item that sorts after the text; equal items keep the order they came in.
    int low = 0;
    int high = count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (compareText(item(middle)->text(), text) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    insertItem(low, text);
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
    QListWidget::keyPressEvent(event);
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
