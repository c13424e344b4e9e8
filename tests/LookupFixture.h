// A fresh, shown lookup window with the type-ahead state as at program start, for the lookup tests.
#pragma once

#include "forms/ListBox.h"
#include "forms/MultiLineTextBox.h"
#include "forms/Runtime.h"
#include "forms/TextBox.h"
#include "lookup/LISTSRCH1.h"
#include "lookup/frmListSearch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include "core/table/InstructionTable.h"

namespace LookupFixture {

inline frmListSearch &freshWindow()
{
    if (frmListSearch::exists())
        frmListSearch::instance().unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmListSearch &window = frmListSearch::instance();
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the lookup window did not become active");
    return window;
}

// Types into the search box: '\b' is Backspace, '\x7f' Delete, '\x0c' Clear; anything else its character.
inline void type(forms::TextBox *box, const QString &keys)
{
    for (const QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(box, Qt::Key_Backspace);
        else if (c == u'\x7f')
            QTest::keyClick(box, Qt::Key_Delete);
        else if (c == u'\x0c')
            QTest::keyClick(box, Qt::Key_Clear);
        else
            QTest::keyClick(box, c.toLatin1());
    }
}

inline QString selectedItem(const forms::ListBox *list)
{
    return list->listIndex() < 0 ? QString() : list->list(list->listIndex());
}

// Where item row of the list is in its viewport, scrolled into sight first.
inline QRect itemRect(forms::ListBox *list, int row)
{
    const QModelIndex item = list->model()->index(row, 0);
    list->scrollTo(item);
    return list->visualRect(item);
}

// The description field TextN, N from 3 to 170, as the program carries it.
inline const QString &descriptionField(int number)
{
    static const std::vector<QString> fields = InstructionTable::readFields();
    return fields.at(number);
}

// The key's two texts as the panes should show them: explanation in Text1, name and format in Text2.
inline std::pair<QString, QString> entryTexts(const QString &key)
{
    if (key.isEmpty())
        return {};
    const int entry = InstructionTable::entryFor(key);
    return {descriptionField(InstructionTable::explanationField(entry)),
            descriptionField(InstructionTable::formatField(entry))};
}

} // namespace LookupFixture
