// An assembly source text as the language server keeps it: its lines, positions in the client's encoding, and
// the words that stand where a mnemonic can stand.
#include "core/lsp/SourceText.h"

namespace SourceText {

namespace {

// The units a code point takes in the encoding.
int unitsOf(char32_t code, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    case Encoding::Utf16:
        return code < 0x10000 ? 1 : 2;
    case Encoding::Utf32:
        break;
    }
    return 1;
}

// The code point at the offset and the UTF-16 units it takes; a lone surrogate counts as one character.
char32_t codeAt(QStringView line, qsizetype offset, int &length)
{
    const QChar c = line[offset];
    if (c.isHighSurrogate() && offset + 1 < line.size() && line[offset + 1].isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(c, line[offset + 1]);
    }
    length = 1;
    return c.unicode();
}

} // namespace

std::optional<qsizetype> offsetInLine(QStringView line, qint64 character, Encoding encoding)
{
    if (character < 0)
        return std::nullopt;
    if (encoding == Encoding::Utf16) {
        if (character >= line.size())
            return line.size();
        if (character > 0 && line[character].isLowSurrogate() && line[character - 1].isHighSurrogate())
            return std::nullopt;
        return character;
    }
    qint64 units = 0;
    qsizetype offset = 0;
    while (units < character && offset < line.size()) {
        int length = 0;
        const char32_t code = codeAt(line, offset, length);
        units += unitsOf(code, encoding);
        offset += length;
    }
    if (units > character)
        return std::nullopt;
    return offset;
}

qint64 characterInLine(QStringView line, qsizetype offset, Encoding encoding)
{
    if (encoding == Encoding::Utf16)
        return offset;
    qint64 units = 0;
    for (qsizetype i = 0; i < offset && i < line.size();) {
        int length = 0;
        units += unitsOf(codeAt(line, i, length), encoding);
        i += length;
    }
    return units;
}

} // namespace SourceText
