// The module LISTSRCH1: filling the mnemonic list, showing an instruction, and the type-ahead search state.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

#include "core/ListMatch.h"

namespace forms {
class ListBox;
class MultiLineTextBox;
class TextBox;
} // namespace forms

namespace LISTSRCH1 {

// The lookup window's controls that the module works on, bound by the window when it loads.
struct Controls
{
    forms::TextBox *txtSearch = nullptr;
    forms::ListBox *lstSearch = nullptr;
    forms::MultiLineTextBox *Text1 = nullptr;
    forms::MultiLineTextBox *Text2 = nullptr;
    // The text of the description field TextN, N from 3 to 170.
    std::function<QString(int)> descriptionField;
};

void bind(Controls controls);
// Forgets the bound controls if they are the window's whose search box this is: it is going.
void unbind(const forms::TextBox *txtSearch);

inline constexpr qint16 False = 0;
inline constexpr qint16 True = -1;

// The type-ahead state, one set for the whole program, all 0 at start.
extern qint16 SearchMode;        // 0 not yet used, 1 typing, 2 list
extern qint16 CaretPos;          // characters in front of the completed tail
extern qint16 InCompletion;      // re-entry guard of CompleteSearchText
extern qint16 CompletionAllowed; // False after Backspace, Delete or Clear

inline constexpr qint16 TypingMode = 1;
inline constexpr qint16 ListMode = 2;

// Instruction table
void FillMnemonicList();
void SetBusyPointer();
void SetArrowPointer();
void ShowInstruction();

// Type-ahead search
void CopyListChoice(forms::ListBox &list, forms::TextBox &text);
void EnterListMode();
void CompleteSearchText(forms::ListBox &list, forms::TextBox &text);
void SelectSearchText();
void NoteSearchKeyDown(qint16 keyCode);
void NoteSearchKeyPress();
using ListMatch::FindListMatch;

} // namespace LISTSRCH1
