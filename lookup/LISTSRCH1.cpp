// The module LISTSRCH1: filling the mnemonic list, showing an instruction, and the type-ahead search state.
#include "lookup/LISTSRCH1.h"

#include "forms/Errors.h"
#include "forms/KeyCodes.h"
#include "forms/ListBox.h"
#include "forms/MultiLineTextBox.h"
#include "forms/Runtime.h"
#include "forms/TextBox.h"

#include "core/table/InstructionTable.h"

namespace LISTSRCH1 {

namespace {

// Lengths and positions are 16-bit in this module; the search box never holds more than 32,767 characters.
qint16 length16(const QString &text)
{
    return static_cast<qint16>(qMin<qsizetype>(text.size(), forms::TextBox::MaxLength));
}

} // namespace

const QString &Module::descriptionField(int number)
{
    if (number < InstructionTable::FirstField || number > InstructionTable::LastField)
        throw forms::InvalidPropertyValue("No such description field");
    if (m_descriptions.empty())
        m_descriptions = InstructionTable::readFields();
    if (m_descriptions.empty())
        throw forms::RuntimeError("The lookup window's descriptions are missing from the program.");
    return m_descriptions[number];
}

void Module::FillMnemonicList()
{
    SetBusyPointer();
    for (const InstructionTable::Key &key : InstructionTable::Keys)
        m_controls.lstSearch->addSorted(QString::fromLatin1(key.mnemonic));
    CaretPos = 0;
    SetArrowPointer();
}

void Module::SetBusyPointer()
{
    forms::Runtime::setMousePointer(forms::MousePointer::Hourglass);
}

void Module::SetArrowPointer()
{
    forms::Runtime::setMousePointer(forms::MousePointer::Arrow);
}

void Module::ShowInstruction()
{
    const QString s = m_controls.txtSearch->text();
    if (s.isEmpty()) {
        m_controls.Text1->setText(QString());
        m_controls.Text2->setText(QString());
        return;
    }
    const int entry = InstructionTable::entryFor(s);
    if (entry == 0)
        return;
    m_controls.Text1->setText(descriptionField(InstructionTable::explanationField(entry)));
    m_controls.Text2->setText(descriptionField(InstructionTable::formatField(entry)));
}

void Module::CopyListChoice()
{
    forms::ListBox &list = *m_controls.lstSearch;
    forms::TextBox &text = *m_controls.txtSearch;
    forms::resumeNext([&] {
        if (list.listIndex() >= 0 && SearchMode == ListMode)
            text.writeText(list.list(list.listIndex()));
    });
}

void Module::EnterListMode()
{
    SearchMode = ListMode;
    CaretPos = 0;
}

void Module::CompleteSearchText()
{
    forms::ListBox &list = *m_controls.lstSearch;
    forms::TextBox &text = *m_controls.txtSearch;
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
        text.reportCompletion();
    }
    InCompletion = False;
}

void Module::SelectSearchText()
{
    forms::TextBox &text = *m_controls.txtSearch;
    CaretPos = 0;
    text.setSelStart(0);
    text.setSelLength(length16(text.text()));
}

void Module::NoteSearchKeyDown(qint16 keyCode)
{
    if (keyCode == forms::KeyBack || keyCode == forms::KeyDelete || keyCode == forms::KeyClear) {
        CompletionAllowed = False;
        if (keyCode == forms::KeyBack)
            m_controls.lstSearch->setListIndex(-1);
    } else {
        CompletionAllowed = True;
    }
}

void Module::NoteSearchKeyPress()
{
    SearchMode = TypingMode;
    if (CompletionAllowed == True) {
        // A key pressed on a full box would make the position 32,768, past what the 16-bit field holds:
        // it stays at 32,767, where the completion would clamp it anyway.
        CaretPos = static_cast<qint16>(qMin(length16(m_controls.txtSearch->text()) + 1, forms::TextBox::MaxLength));
    }
}

} // namespace LISTSRCH1
