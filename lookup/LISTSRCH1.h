// The module LISTSRCH1: filling the mnemonic list, showing an instruction, and the type-ahead search state.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

#include "core/table/ListMatch.h"

namespace forms {
class ListBox;
class MultiLineTextBox;
class TextBox;
} // namespace forms

namespace LISTSRCH1 {

inline constexpr qint16 False = 0;
inline constexpr qint16 True = -1;

inline constexpr qint16 TypingMode = 1;
inline constexpr qint16 ListMode = 2;

// The lookup window's controls that the module works on.
struct Controls
{
    forms::TextBox *txtSearch = nullptr;
    forms::ListBox *lstSearch = nullptr;
    forms::MultiLineTextBox *Text1 = nullptr;
    forms::MultiLineTextBox *Text2 = nullptr;
};

// The type-ahead state as the module holds it, to read.
struct State
{
    qint16 SearchMode = 0;            // 0 not yet used, 1 typing, 2 list
    qint16 CaretPos = 0;              // characters in front of the completed tail
    qint16 InCompletion = False;      // re-entry guard of CompleteSearchText
    qint16 CompletionAllowed = False; // False after Backspace, Delete or Clear
};

// The module for one lookup window, which owns it: the controls it works on and the type-ahead state, all 0
// when it is made, so each window starts afresh. Only the module's routines change the state.
class Module
{
    Q_DISABLE_COPY_MOVE(Module)

public:
    explicit Module(const Controls &controls) : m_controls(controls) {}

    State state() const { return {SearchMode, CaretPos, InCompletion, CompletionAllowed}; }

    // Instruction table
    void FillMnemonicList();
    void SetBusyPointer();
    void SetArrowPointer();
    void ShowInstruction();

    // Type-ahead search
    void CopyListChoice();
    void EnterListMode();
    void CompleteSearchText();
    void SelectSearchText();
    void NoteSearchKeyDown(qint16 keyCode);
    void NoteSearchKeyPress();

private:
    qint16 SearchMode = 0;
    qint16 CaretPos = 0;
    qint16 InCompletion = False;
    qint16 CompletionAllowed = False;

    // The description field TextN, N from 3 to 170, read from the instruction table at the first lookup: the
    // first frame does not show them.
    const QString &descriptionField(int number);

    Controls m_controls;
    std::vector<QString> m_descriptions;
};

using ListMatch::FindListMatch;

} // namespace LISTSRCH1
