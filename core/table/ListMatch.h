// Matching typed text against the sorted list of mnemonics: the list's order and the type-ahead's search.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace ListMatch {

// The sorted list's comparison: -1, 0 or 1, without regard to case.
int compareText(QStringView a, QStringView b);

// The same comparison, blind to the width of the characters as well: ｍｏ compares equal to MO. For the list's
// mnemonics both give the same order.
int compareTextAnyWidth(QStringView a, QStringView b);

// The item that the text s (at least one character) completes to, or -1: the selected item if it begins with s,
// else the first item in list order that does, comparing without regard to case or to the width of the
// characters. items are a sorted list's texts; selected its selected index, -1 for none.
int FindListMatch(QStringView s, const QStringList &items, int selected);

// The mnemonics in the list's order, as the list shows them.
QStringList sortedMnemonics();

// The longest word the window takes from the command line or from another start.
inline constexpr int MaxWordLength = 16;

// Whether the window takes this word: 1 to 16 characters, each printable ASCII (no space) or its full-width form.
// White space around a word on the command line (U+3000 and line ends too) is no part of it, for the window as for
// --print and --find.
bool isWindowWord(QStringView word);

} // namespace ListMatch
