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

// The offset (in UTF-16 code units) of the character'th unit along the line, or none when it lies past the line's
// end or inside a character.
std::optional<qsizetype> offsetInLine(QStringView line, qint64 character, Encoding encoding);
// The position's character for an offset along the line.
qint64 characterInLine(QStringView line, qsizetype offset, Encoding encoding);

// Where a mnemonic can stand in a line: the MASM line model's (core/masm/Line.h).
using Masm::typedInMnemonicPlace;
using Masm::Word;
using Masm::wordInMnemonicPlace;

// A text with its lines found once for each version. Lines end at LF, CR LF or CR.
class Document
{
public:
    explicit Document(QString text);

    const QString &text() const { return m_text; }
    qsizetype lineCount() const;
    // The line without its end; empty past the last line.
    QStringView line(qsizetype number) const;
    // The offset in the text of a position, or none when it lies outside the text.
    std::optional<qsizetype> offsetOf(qint64 line, qint64 character, Encoding encoding) const;
    // Replaces the text between two offsets.
    void replace(qsizetype start, qsizetype end, QStringView replacement);

private:
    void findLines() const;

    QString m_text;
    // Where each line starts, and where the text ends; found when first asked for.
    mutable std::vector<qsizetype> m_lineStarts;
};

} // namespace SourceText
