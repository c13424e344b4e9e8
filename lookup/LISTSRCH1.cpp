// The module LISTSRCH1: filling the mnemonic list, showing an instruction, and the type-ahead search state.
#include "lookup/LISTSRCH1.h"

#include "forms/Errors.h"
#include "forms/KeyCodes.h"
#include "forms/ListBox.h"
#include "forms/Runtime.h"
#include "forms/TextBox.h"
#include "lookup/InstructionTable.h"
#include "lookup/frmListSearch.h"

#include <QString>

namespace LISTSRCH1 {

qint16 SearchMode = 0;
qint16 CaretPos = 0;
qint16 InCompletion = False;
qint16 CompletionAllowed = False;

namespace {

// Lengths and positions are 16-bit in this module; the search box never holds more than 32,767 characters.
qint16 length16(const QString &text)
{
    return static_cast<qint16>(qMin<qsizetype>(text.size(), forms::TextBox::MaxLength));
}

} // namespace

void FillMnemonicList()
{
    SetBusyPointer();
    forms::ListBox &list = *frmListSearch::instance().lstSearch;
    for (const InstructionTable::Key &key : InstructionTable::Keys)
        list.addItem(QString::fromLatin1(key.mnemonic));
    CaretPos = 0;
    SetArrowPointer();
}

void SetBusyPointer()
{
    forms::Runtime::setMousePointer(forms::MousePointer::Hourglass);
}

void SetArrowPointer()
{
    forms::Runtime::setMousePointer(forms::MousePointer::Arrow);
}

void ShowInstruction()
{
    frmListSearch &window = frmListSearch::instance();
    const QString s = window.txtSearch->text();
    if (s.isEmpty()) {
        window.Text1->setText(QString());
        window.Text2->setText(QString());
        return;
    }
    const int entry = InstructionTable::entryFor(s);
    if (entry == 0)
        return;
    window.Text1->setText(window.descriptionField(InstructionTable::explanationField(entry)));
    window.Text2->setText(window.descriptionField(InstructionTable::formatField(entry)));
}

void CopyListChoice(forms::ListBox &list, forms::TextBox &text)
{
    forms::resumeNext([&] {
        if (list.listIndex() >= 0 && SearchMode == ListMode)
            text.setText(list.list(list.listIndex()));
    });
}

void EnterListMode()
{
    SearchMode = ListMode;
    CaretPos = 0;
}

void CompleteSearchText(forms::ListBox &list, forms::TextBox &text)
{
    if (SearchMode != TypingMode || CompletionAllowed != True || InCompletion != False)
        return;
    const qint16 n = length16(text.text());
    if (n == 0)
        return;
    if (CaretPos >= n)
        CaretPos = n;
    int i = -1;
    forms::resumeNext([&] { i = FindListMatch(text.text(), list); });
    InCompletion = True;
    if (i == -1) {
        forms::resumeNext([&] { list.setListIndex(-1); });
    } else {
        forms::resumeNext([&] { list.setListIndex(i); });
        forms::resumeNext([&] { text.setText(list.list(list.listIndex())); });
        forms::resumeNext([&] { text.setSelStart(CaretPos); });
        forms::resumeNext([&] { text.setSelLength(length16(text.text()) - CaretPos); });
    }
    InCompletion = False;
}

void SelectSearchText()
{
    forms::TextBox &text = *frmListSearch::instance().txtSearch;
    CaretPos = 0;
    text.setSelStart(0);
    text.setSelLength(length16(text.text()));
}

void NoteSearchKeyDown(qint16 keyCode)
{
    if (keyCode == forms::KeyBack || keyCode == forms::KeyDelete || keyCode == forms::KeyClear) {
        CompletionAllowed = False;
        if (keyCode == forms::KeyBack)
            frmListSearch::instance().lstSearch->setListIndex(-1);
    } else {
        CompletionAllowed = True;
    }
}

void NoteSearchKeyPress()
{
    SearchMode = TypingMode;
    if (CompletionAllowed == True) {
        // A key pressed on a full box would make the position 32,768, past what the 16-bit field holds:
        // it stays at 32,767, where the completion would clamp it anyway.
        CaretPos = static_cast<qint16>(
            qMin(length16(frmListSearch::instance().txtSearch->text()) + 1, forms::TextBox::MaxLength));
    }
}

int FindListMatch(QString s, forms::ListBox &list)
{
    const QStringView text(s);
    const int len = s.size();
    const int count = list.listCount();
    const auto compare = [&](int k) {
        const QString item = list.list(k);
        return forms::ListBox::compareText(text, QStringView(item).left(len));
    };
    if (count == 0)
        return -1;
    const int start = list.listIndex() >= 0 ? list.listIndex() : 0;
    int c = compare(start);
    if (c == 0)
        return start;
    int k = c == -1 ? 0 : start + 1;
    while (k <= count - 1) {
        c = compare(k);
        if (c == 0)
            return k;
        if (c == -1)
            return -1;
        ++k;
    }
    return -1;
}

} // namespace LISTSRCH1
