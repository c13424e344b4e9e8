// A sorted list box with at most one selected item and the runtime's Click, KeyDown and MouseDown events.
#pragma once

#include <QListView>

namespace forms {

// The view shows a model of the list's own that holds the items in ascending order by ListMatch::compareText(),
// whatever order they are added in; equal items keep the order they came in. The sorted insert is the only way in:
// the model takes no insert or rename through Qt's functions. The selected index is the one selected item, or -1.
// Every change of it, by the program or the user, raises Click inside the change; KeyDown and MouseDown are
// raised before the list acts on the key or the press.
class ListBox : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListBox)

public:
    explicit ListBox(QWidget *parent = nullptr);

    // The runtime's AddItem: the item goes to its place in the order, after the items equal to it.
    void addSorted(const QString &text);
    // The runtime's Clear: no items and no selection, the selection's end raising Click.
    void clear();
    int listCount() const;
    // The text of item index; an index outside the list raises InvalidPropertyValue.
    QString list(int index) const;

    int listIndex() const { return m_listIndex; }
    // -1 clears the selection; anything outside -1 … count - 1 raises InvalidPropertyValue.
    void setListIndex(int index);

    // The items' texts in list order.
    const QStringList &texts() const;

    // A character key in the list: the next item that begins with it.
    void keyboardSearch(const QString &search) override;

signals:
    void Click();
    void KeyDown(int keyCode, int shift);
    void MouseDown(int button, int shift, float x, float y);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    class Items;

    void noteSelection();

    Items *m_items;
    int m_listIndex = -1;
};

} // namespace forms
