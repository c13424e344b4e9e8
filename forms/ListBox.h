// A sorted list box with at most one selected item and the runtime's Click, KeyDown and MouseDown events.
#pragma once

#include <QListWidget>

namespace forms {

// Items are kept in ascending order by ListMatch::compareText(), whatever order they are added in and by whichever
// of QListWidget's functions; equal items keep the order they came in. The selected index
// is the one selected item, or -1. Every change of it, by the program or the user, raises Click inside the
// change; KeyDown and MouseDown are raised before the list acts on the key or the press.
class ListBox : public QListWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListBox)

public:
    explicit ListBox(QWidget *parent = nullptr);

    // The runtime's AddItem: the item goes to its place in the order, as through QListWidget::addItem().
    void addSorted(const QString &text);
    int listCount() const { return count(); }
    // The text of item index; an index outside the list raises InvalidPropertyValue.
    QString list(int index) const;

    int listIndex() const { return m_listIndex; }
    // -1 clears the selection; anything outside -1 … count - 1 raises InvalidPropertyValue.
    void setListIndex(int index);

    // The items' texts in list order.
    QStringList texts() const;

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

protected slots:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    void noteSelection();

    int m_listIndex = -1;
};

} // namespace forms
