// An assembly source text as the language server keeps it: its lines, positions in the client's encoding, and
// the words that stand where a mnemonic can stand.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace SourceText {

// How a position's character counts along a line: UTF-8 bytes, UTF-16 code units or code points.
enum class Encoding { Utf8, Utf16, Utf32 };

// The offset (in UTF-16 code units) of the character'th unit along the line: the line's end for one past it, as
// the protocol has it, and none for one inside a character.
std::optional<qsizetype> offsetInLine(QStringView line, qint64 character, Encoding encoding);
// The position's character for an offset along the line.
qint64 characterInLine(QStringView line, qsizetype offset, Encoding encoding);

struct Word
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// The word around the offset (its end included) if it stands where a mnemonic can in a line of MASM-style
// source: first on the line, after a label and its colon, or after the prefixes REP… and LOCK. Nothing inside a
// comment or a quoted string. The word need not be a mnemonic.
std::optional<Word> wordInMnemonicPlace(QStringView line, qsizetype offset);

// The part of a word typed so far, from its start to the offset (empty between words), if a mnemonic can stand
// there.
std::optional<Word> typedInMnemonicPlace(QStringView line, qsizetype offset);

} // namespace SourceText
