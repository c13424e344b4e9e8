// An assembly source text as the language server keeps it: its lines, positions in the client's encoding, and
// the words that stand where a mnemonic can stand.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

#include "core/masm/Line.h"

namespace SourceText {

// How a position's character counts along a line: UTF-8 bytes, UTF-16 code units or code points.
enum class Encoding { Utf8, Utf16, Utf32 };

// The offset (in UTF-16 code units) of the character'th unit along the line: the line's end for one past it, as
// the protocol has it, and none for one inside a character.
std::optional<qsizetype> offsetInLine(QStringView line, qint64 character, Encoding encoding);
// The position's character for an offset along the line.
qint64 characterInLine(QStringView line, qsizetype offset, Encoding encoding);

// Where a mnemonic can stand in a line: the MASM line model's (core/masm/Line.h).
using Masm::typedInMnemonicPlace;
using Masm::Word;
using Masm::wordInMnemonicPlace;

} // namespace SourceText
