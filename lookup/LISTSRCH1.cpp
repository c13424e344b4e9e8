// The module LISTSRCH1: filling the mnemonic list, showing an instruction, and the type-ahead search state.
#include "lookup/LISTSRCH1.h"

#include "forms/Errors.h"
#include "forms/KeyCodes.h"
#include "forms/ListBox.h"
#include "forms/MultiLineTextBox.h"
#include "forms/Runtime.h"
#include "forms/TextBox.h"

#include "core/InstructionTable.h"

namespace LISTSRCH1 {

qint16 SearchMode = 0;
qint16 CaretPos = 0;
qint16 InCompletion = False;
qint16 CompletionAllowed = False;

namespace {

Controls g_controls;

// Lengths and positions are 16-bit in this module; the search box never holds more than 32,767 characters.
qint16 length16(const QString &text)
{
    return static_cast<qint16>(qMin<qsizetype>(text.size(), forms::TextBox::MaxLength));
}

} // namespace

void bind(Controls controls)
{
    g_controls = std::move(controls);
}

void unbind(const forms::TextBox *txtSearch)
{
    if (g_controls.txtSearch == txtSearch)
        g_controls = {};
}

void FillMnemonicList()
{
    SetBusyPointer();
    for (const InstructionTable::Key &key : InstructionTable::Keys)
        g_controls.lstSearch->addItem(QString::fromLatin1(key.mnemonic));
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
    const QString s = g_controls.txtSearch->text();
    if (s.isEmpty()) {
        g_controls.Text1->setText(QString());
        g_controls.Text2->setText(QString());
        return;
    }
    const int entry = InstructionTable::entryFor(s);
    if (entry == 0)
        return;
    g_controls.Text1->setText(g_controls.descriptionField(InstructionTable::explanationField(entry)));
    g_controls.Text2->setText(g_controls.descriptionField(InstructionTable::formatField(entry)));
}

void CopyListChoice(forms::ListBox &list, forms::TextBox &text)
{
    forms::resumeNext([&] {
        if (list.listIndex() >= 0 && SearchMode == ListMode)
            text.writeText(list.list(list.listIndex()));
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
    forms::resumeNext([&] { i = FindListMatch(text.text(), list.texts(), list.listIndex()); });
    InCompletion = True;
    if (i == -1) {
        forms::resumeNext([&] { list.setListIndex(-1); });
    } else {
        forms::resumeNext([&] { list.setListIndex(i); });
        forms::resumeNext([&] { text.writeText(list.list(list.listIndex())); });
        forms::resumeNext([&] { text.setSelStart(CaretPos); });
        forms::resumeNext([&] { text.setSelLength(length16(text.text()) - CaretPos); });
    }
    InCompletion = False;
}

void SelectSearchText()
{
    forms::TextBox &text = *g_controls.txtSearch;
    CaretPos = 0;
    text.setSelStart(0);
    text.setSelLength(length16(text.text()));
}

void NoteSearchKeyDown(qint16 keyCode)
{
    if (keyCode == forms::KeyBack || keyCode == forms::KeyDelete || keyCode == forms::KeyClear) {
        CompletionAllowed = False;
        if (keyCode == forms::KeyBack)
            g_controls.lstSearch->setListIndex(-1);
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
        CaretPos = static_cast<qint16>(qMin(length16(g_controls.txtSearch->text()) + 1, forms::TextBox::MaxLength));
    }
}

} // namespace LISTSRCH1
